#include "plugins/draftsrc/dwg/DwgStreams.h"

#include "plugins/draftsrc/dwg/DwgCodePage.h"

namespace draftsrc {

bool LocateStringStream(const DwgBitReader& data, uint64_t endBit, DwgBitReader& strings) {
    strings = data;
    if (endBit < 1 || endBit > data.End()) {
        return false;
    }
    strings.Seek(endBit - 1);
    if (strings.Bit() != 1) {
        return false;
    }
    uint64_t at = endBit - 1;
    if (at < 16) {
        return false;
    }
    at -= 16;
    strings.Seek(at);
    uint64_t size = static_cast<uint16_t>(strings.RawShort());
    if ((size & 0x8000) != 0) {
        if (at < 16) {
            return false;
        }
        at -= 16;
        strings.Seek(at);
        const uint64_t high = static_cast<uint16_t>(strings.RawShort());
        size = (size & 0x7FFF) | high << 15;
    }
    if (size > at || strings.Failed()) {
        return false;
    }
    strings.Seek(at - size);
    strings.SetEnd(at);
    return !strings.Failed();
}

bool OpenDwgSectionStreams(std::span<const uint8_t> afterSentinel, const DwgSections& sections,
                           DwgSectionStreams& streams) {
    DwgBitReader sizes(afterSentinel, sections.release);
    const uint32_t size = static_cast<uint32_t>(sizes.RawLong());
    const DwgRelease release = sections.release;
    if (((release == DwgRelease::R2010 || release == DwgRelease::R2013) &&
         sections.maintenanceVersion > 3) ||
        DwgAtLeast(release, DwgRelease::R2018)) {
        sizes.RawLong();
    }
    const uint64_t start = sizes.Position() / 8;
    if (sizes.Failed() || size > afterSentinel.size() - start) {
        return false;
    }
    streams.data = DwgBitReader(afterSentinel.subspan(start, size), release,
                                DwgCodePageNumber(sections.codePage));
    streams.separateStrings = false;
    if (DwgAtLeast(release, DwgRelease::R2007)) {
        const uint64_t bits = static_cast<uint32_t>(streams.data.RawLong());
        streams.separateStrings = LocateStringStream(streams.data, bits, streams.strings);
        streams.data.SetEnd(bits);
    }
    return !streams.data.Failed();
}

}  // namespace draftsrc
