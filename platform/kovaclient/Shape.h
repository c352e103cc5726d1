// The shape object behind KV_SHAPE, its annotation, and its conversions to and from
// the server's extended well-known binary.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kovaclient/KovaClient.h"

namespace kova {
struct Annotation;
}

struct KV_Shape {
    int32_t srid = 0;
    int32_t kind = KV_NIL_ENTITY;  // KV_POINT_ENTITY, KV_LINE_ENTITY or KV_AREA_ENTITY
    bool multipart = false;
    bool hasZ = false, hasM = false;
    std::vector<int32_t> parts;     // first subpart of each part
    std::vector<int32_t> subparts;  // first point of each subpart
    std::vector<KV_POINT> points;
    std::vector<double> z, m;  // empty unless hasZ / hasM
    std::shared_ptr<const kova::Annotation> anno;
    mutable int simple = -1;  // lines: crossing-free? -1 not yet known

    void clear();  // nil, keeping the coordinate reference
};

namespace kova {

struct Annotation {
    int32_t level = 0, symbol = 0;
    double height = 0, gapRatio = 0, xOffset = 0, yOffset = 0;
    std::string text;
    KV_Shape placement;
};

// Reads extended WKB (as PostGIS sends geometry). Types the shape model has no place
// for (curves, surfaces, mixed collections) read as nil. Malformed bytes answer
// KV_INVALID_SHAPE and leave the shape nil.
int32_t readEwkb(std::string_view bytes, KV_Shape& shape);

// Extended WKB of a shape that is not nil, with the given SRID (0: none).
std::string writeEwkb(const KV_Shape& shape, int32_t srid, bool withZM = true);

// GEOS-backed operations.
bool isSimple(const KV_Shape& shape);
int32_t buffer(const KV_Shape& source, double distance, int32_t maxPoints, KV_Shape& result);

}  // namespace kova
