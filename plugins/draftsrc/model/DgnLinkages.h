#pragma once

#include <cstdint>
#include <span>

#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

// The database linkages of a DGN element: the rows of outside databases the
// element belongs to. The DGN reader keeps them as the entity's extra data:
// one count byte, then per linkage its kind (1 byte), entity number
// (16 bits) and link number (32 bits), little-endian.

namespace draftsrc {

enum DgnLinkageKind : int32_t {
    kDgnLinkInformix = 1,
    kDgnLinkOracle = 2,
    kDgnLinkDBase = 3,
    kDgnLinkDmrs = 4,
    kDgnLinkOdbc = 5,
    kDgnLinkRis = 6,
    kDgnLinkFrame = 7,
    kDgnLinkUser = 8,
};

constexpr int kDgnMaxLinkages = 190;

struct DgnLinkage {
    int32_t kind = 0;
    uint16_t entity = 0;
    int32_t link = 0;
};

// The extra data holding these linkages (at most kDgnMaxLinkages), or null
// for none.
const CadExtraData* StoreDgnLinkages(DrawingArena& arena, std::span<const DgnLinkage> linkages);

// Reading back; a buffer shorter than its count gives only whole entries.
int DgnLinkageCount(const CadExtraData* extra);
DgnLinkage DgnLinkageAt(const CadExtraData* extra, int index);

// "MsLink-ODBC" and "MsCtlg-ODBC" for kind 5; null outside kinds 1 to 8.
const char* DgnLinkFieldName(int32_t kind);
const char* DgnCatalogueFieldName(int32_t kind);

}  // namespace draftsrc
