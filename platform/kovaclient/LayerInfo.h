// The layer-info and coordinate-reference objects behind KV_LAYERINFO and KV_COORDREF.
#pragma once

#include <string>

#include "platform/kovaclient/KovaClient.h"

struct KV_CoordRef {
    int32_t srid = 0;
    std::string wkt;  // spatial_ref_sys.srtext
};

struct KV_LayerInfo {
    std::string table;  // as the layer list names it: table, or schema.table
    std::string column;
    KV_CoordRef coordref;
    int32_t shapeTypes = 0;
    bool annotated = false, hasZ = false, hasM = false;
    KV_ENVELOPE envelope{};  // zero when the server keeps no estimate
};
