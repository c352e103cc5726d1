#include "plugins/draftsrc/model/DgnLinkages.h"

#include <algorithm>

namespace draftsrc {

namespace {

constexpr uint32_t kEntryBytes = 7;

struct KindNames {
    const char* link;
    const char* catalogue;
};

constexpr KindNames kNames[] = {
    {"MsLink-Informix", "MsCtlg-Informix"}, {"MsLink-Oracle", "MsCtlg-Oracle"},
    {"MsLink-DBase", "MsCtlg-DBase"},       {"MsLink-DMRS", "MsCtlg-DMRS"},
    {"MsLink-ODBC", "MsCtlg-ODBC"},         {"MsLink-Ris", "MsCtlg-Ris"},
    {"MsLink-Frame", "MsCtlg-Frame"},       {"MsLink-User", "MsCtlg-User"},
};

const KindNames* NamesOf(int32_t kind) {
    return kind >= 1 && kind <= 8 ? &kNames[kind - 1] : nullptr;
}

}  // namespace

const CadExtraData* StoreDgnLinkages(DrawingArena& arena, std::span<const DgnLinkage> linkages) {
    const std::size_t count = std::min(linkages.size(), static_cast<std::size_t>(kDgnMaxLinkages));
    if (count == 0) {
        return nullptr;
    }
    const uint32_t size = static_cast<uint32_t>(1 + count * kEntryBytes);
    auto* bytes = arena.NewArray<unsigned char>(size);
    bytes[0] = static_cast<unsigned char>(count);
    unsigned char* entry = bytes + 1;
    for (std::size_t i = 0; i < count; ++i, entry += kEntryBytes) {
        const DgnLinkage& linkage = linkages[i];
        const auto link = static_cast<uint32_t>(linkage.link);
        entry[0] = static_cast<unsigned char>(linkage.kind);
        entry[1] = static_cast<unsigned char>(linkage.entity);
        entry[2] = static_cast<unsigned char>(linkage.entity >> 8);
        for (int b = 0; b < 4; ++b) {
            entry[3 + b] = static_cast<unsigned char>(link >> (8 * b));
        }
    }
    CadExtraData* extra = arena.New<CadExtraData>();
    extra->bytes = bytes;
    extra->size = size;
    return extra;
}

int DgnLinkageCount(const CadExtraData* extra) {
    if (extra == nullptr || extra->bytes == nullptr || extra->size == 0) {
        return 0;
    }
    const uint32_t whole = (extra->size - 1) / kEntryBytes;
    return static_cast<int>(std::min<uint32_t>(extra->bytes[0], whole));
}

DgnLinkage DgnLinkageAt(const CadExtraData* extra, int index) {
    DgnLinkage linkage;
    if (index < 0 || index >= DgnLinkageCount(extra)) {
        return linkage;
    }
    const unsigned char* entry = extra->bytes + 1 + static_cast<uint32_t>(index) * kEntryBytes;
    linkage.kind = entry[0];
    linkage.entity = static_cast<uint16_t>(entry[1] | entry[2] << 8);
    uint32_t link = 0;
    for (int b = 3; b >= 0; --b) {
        link = link << 8 | entry[3 + b];
    }
    linkage.link = static_cast<int32_t>(link);
    return linkage;
}

const char* DgnLinkFieldName(int32_t kind) {
    const KindNames* names = NamesOf(kind);
    return names != nullptr ? names->link : nullptr;
}

const char* DgnCatalogueFieldName(int32_t kind) {
    const KindNames* names = NamesOf(kind);
    return names != nullptr ? names->catalogue : nullptr;
}

}  // namespace draftsrc
