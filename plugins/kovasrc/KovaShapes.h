// Conversion of shapes between the server's client library and the framework.
#pragma once

#include <memory>

#include "platform/kovaclient/KovaClient.h"
#include "plugins/framework/Shapes.h"

// A framework shape of the server shape: nil gives ENilShape; polygons
// EPolygon, lines ELine, points EPoint or, when multipart, EMultiPoint. Null
// when the shape cannot be read.
std::unique_ptr<EShape> ShapeFromServer(KV_SHAPE shape);

// What the layer allows for shapes written to it.
struct KovaLayerShapeRules {
    bool simpleLinesOnly = false;
    bool is3D = false;
    bool isMeasured = false;
};

// Makes `target` the server form of `shape`; answers the client library result.
int32_t ShapeToServer(const EShape& shape, const KovaLayerShapeRules& rules, KV_SHAPE target);
