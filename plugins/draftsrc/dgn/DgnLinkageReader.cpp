/*
 * Reads the attribute linkages stored after an element's attribute index. It collects database
 * links and at most one association value. ReadDgnLinkages walks the linkages in order, sizing
 * each from its first byte. It classifies each by its user identifier through KindOf, decodes the
 * link and entity per kind in LinkageAt, and keeps new ones through AddLinkage.
 */
#include "plugins/draftsrc/dgn/DgnLinkageReader.h"

#include <algorithm>

namespace draftsrc {

namespace {

constexpr uint16_t kAssociationId = 0x7D2F;

// The kind of a linkage by its user identifier; 0 for none.
int32_t KindOf(uint16_t userId, uint8_t firstByte) {
    switch (userId) {
        case 0x3948:
            return kDgnLinkInformix;
        case 0x6091:
            return kDgnLinkOracle;
        case 0x1971:
            return kDgnLinkDBase;
        case 0x71FB:
            return kDgnLinkRis;
        case 0x5E62:
            return kDgnLinkOdbc;
        case 0x0020:
            return kDgnLinkFrame;
        default:
            // An unlisted identifier counts as DMRS only when the linkage's first byte is 0;
            // otherwise the linkage is ignored.
            return firstByte == 0 ? kDgnLinkDmrs : 0;
    }
}

DgnLinkage LinkageAt(const DgnElement& element, std::size_t at, int32_t kind) {
    DgnLinkage linkage;
    linkage.kind = kind;
    switch (kind) {
        case kDgnLinkDmrs:
            // The DMRS link is 24 bits from bytes 4 to 6, with its entity in the word at 2.
            linkage.link =
                element.Byte(at + 4) | element.Byte(at + 5) << 8 | element.Byte(at + 6) << 16;
            linkage.entity = element.Word(at + 2);
            break;
        case kDgnLinkFrame:
            linkage.link = element.Word(at + 4);
            linkage.entity = element.Word(at + 6);
            break;
        default:
            linkage.link = element.PlainInt32(at + 8);
            linkage.entity = element.Word(at + 6);
            break;
    }
    return linkage;
}

void AddLinkage(std::vector<DgnLinkage>& linkages, const DgnLinkage& linkage) {
    // Once kDgnMaxLinkages are held, later linkages are dropped, as are repeats of an entity and
    // link pair already held.
    if (linkages.size() >= kDgnMaxLinkages) {
        return;
    }
    const bool known = std::any_of(linkages.begin(), linkages.end(), [&](const DgnLinkage& old) {
        return old.entity == linkage.entity && old.link == linkage.link;
    });
    if (!known) {
        linkages.push_back(linkage);
    }
}

}  // namespace

bool DgnTypeCarriesLinkages(int type) {
    switch (type) {
        case kDgnCell:
        case kDgnLine:
        case kDgnLineString:
        case kDgnShape:
        case kDgnCurve:
        case kDgnComplexChain:
        case kDgnComplexShape:
        case kDgnEllipse:
        case kDgnArc:
        case kDgnText:
        case kDgnMultiline:
        case kDgnBSplineSurfaceHeader:
        case kDgnBSplineCurveHeader:
            return true;
        default:
            return false;
    }
}

DgnElementLinks ReadDgnLinkages(const DgnElement& element) {
    DgnElementLinks links;
    // Example: 40 words to follow with attribute index 20 leaves 40 - 20 - 14 = 6 words of
    // attributes.
    const int attributeWords = element.WordsToFollow() - element.AttributeIndex() - 14;
    if (!element.HasAttributeData() || attributeWords <= 0) {
        return links;
    }
    // Attributes start at word 16 + index, so index 20 gives byte 72.
    std::size_t at = 2 * (16 + static_cast<std::size_t>(element.AttributeIndex()));
    const std::size_t end = element.Size();
    // A leading run of eight zero bytes is passed over.
    if (at + 8 <= end && element.Word(at) == 0 && element.Word(at + 2) == 0 &&
        element.Word(at + 4) == 0 && element.Word(at + 6) == 0) {
        at += 8;
    }
    while (at < end) {
        const uint8_t firstByte = element.Byte(at);
        const bool fourWords = firstByte <= 3;
        // A first byte of 0 to 3 marks a fixed 8-byte linkage; otherwise it counts the words after
        // the first. For example, 5 gives 12 bytes. Every step is at least 8 bytes, so the loop
        // always advances.
        const std::size_t length = fourWords ? 8 : 2 * (std::size_t{firstByte} + 1);
        if (at + length > end) {
            break;  // cut off by the element's end
        }
        const uint16_t userId = element.Word(at + 2);
        if (userId == kAssociationId) {
            links.hasAssociation = true;
            links.association = static_cast<uint32_t>(element.PlainInt32(at + 4));
        } else if (fourWords || (element.Byte(at + 1) & 0x10) == 0) {
            if (const int32_t kind = KindOf(userId, firstByte); kind != 0) {
                AddLinkage(links.linkages, LinkageAt(element, at, kind));
            }
        }
        at += length;
    }
    return links;
}

}  // namespace draftsrc
