/*
 * Decides whether two shapes meet a numbered search method, or lie within a distance of each
 * other, by turning them into GEOS geometries and asking GEOS. Both public functions first reject
 * empty shapes and shapes whose extents cannot meet, so GEOS is reached only for candidates that
 * might pass. GeosBuilder maps each shape type to a GEOS geometry inside one reentrant context
 * created per call. GeomDeleter carries that context, so every geometry is destroyed through the
 * context that made it. A shape GEOS cannot build comes back as a null Geom, and both functions
 * then answer false.
 */
#include "plugins/framework/SpatialPredicates.h"

#include <geos_c.h>

#include <memory>
#include <vector>

#include "plugins/framework/Shapes.h"

namespace {

// One GEOS context per test keeps the searches of different tables apart.
class GeosContext {
  public:
    // Each call gets its own handle, so no GEOS state is shared between calls; copying is deleted
    // so the destructor finishes each handle once.
    GeosContext() : m_handle(GEOS_init_r()) {}
    ~GeosContext() { GEOS_finish_r(m_handle); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t get() const { return m_handle; }

  private:
    GEOSContextHandle_t m_handle;
};

// GEOS destroys a geometry through a context, so the deleter keeps the one it was built in; a null
// pointer is skipped.
struct GeomDeleter {
    GEOSContextHandle_t context;
    void operator()(GEOSGeometry* geometry) const {
        if (geometry)
            GEOSGeom_destroy_r(context, geometry);
    }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;

class GeosBuilder {
  public:
    explicit GeosBuilder(GEOSContextHandle_t context) : m_context(context) {}

    // Wraps a raw GEOS result, possibly null, so it is freed with this builder's context;
    // Own(nullptr) is how the builder reports that a shape could not be built.
    Geom Own(GEOSGeometry* geometry) const { return Geom(geometry, GeomDeleter{m_context}); }

    // Picks the conversion by type code, and type 2 is built as lines just as kLine is. Unknown
    // codes give a null Geom. The static_casts rely on the type code matching the shape's class.
    Geom Build(const EShape& shape) const {
        switch (shape.GetShapeType()) {
            case EShape::kPoint: {
                const auto& point = static_cast<const EPoint&>(shape);
                return Own(GEOSGeom_createPointFromXY_r(m_context, point.x, point.y));
            }
            case EShape::kRectangle:
                return Rectangle(static_cast<const ERectangle&>(shape));
            case EShape::kMultiPoint:
                return MultiPoint(static_cast<const EMultiShape&>(shape));
            case 2:
            case EShape::kLine:
                return Lines(static_cast<const EMultiShape&>(shape));
            case EShape::kPolygon:
                return Polygon(static_cast<const EMultiShape&>(shape));
            default:
                return Own(nullptr);
        }
    }

  private:
    // Copies `count` points from `start` into a 2-D coordinate sequence; with `close` set, one
    // extra slot repeats the point at `start`, so 4 corners give 5 coordinates, the last equal to
    // the first. The caller hands the sequence to a GEOS constructor, which takes it over.
    GEOSCoordSequence* Sequence(const std::vector<EVertex>& points, long start, long count,
                                bool close) const {
        unsigned size = static_cast<unsigned>(count) + (close ? 1u : 0u);
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_context, size, 2);
        if (!sequence)
            return nullptr;
        for (unsigned i = 0; i < size; ++i) {
            const EVertex& p = points[static_cast<std::size_t>(start + (i < count ? i : 0))];
            GEOSCoordSeq_setXY_r(m_context, sequence, i, p.x, p.y);
        }
        return sequence;
    }

    // A rectangle with no extent in either direction becomes a point, one with none in a single
    // direction becomes a line through the first three corners, and any other becomes a polygon
    // whose shell is the four corners, closed. Example: (1,2,1,5) has equal x values, so it
    // becomes a line from (1,2) to (1,5).
    Geom Rectangle(const ERectangle& r) const {
        if (r.minX == r.maxX && r.minY == r.maxY)
            return Own(GEOSGeom_createPointFromXY_r(m_context, r.minX, r.minY));
        std::vector<EVertex> corners{
            {r.minX, r.minY}, {r.maxX, r.minY}, {r.maxX, r.maxY}, {r.minX, r.maxY}};
        if (r.minX == r.maxX || r.minY == r.maxY)
            return Own(GEOSGeom_createLineString_r(m_context, Sequence(corners, 0, 3, false)));
        GEOSGeometry* ring = GEOSGeom_createLinearRing_r(m_context, Sequence(corners, 0, 4, true));
        return Own(ring ? GEOSGeom_createPolygon_r(m_context, ring, nullptr, 0) : nullptr);
    }

    // Every vertex becomes one point of a single multipoint; part boundaries play no role.
    Geom MultiPoint(const EMultiShape& shape) const {
        std::vector<GEOSGeometry*> points;
        for (const EVertex& p : shape.GetPoints())
            points.push_back(GEOSGeom_createPointFromXY_r(m_context, p.x, p.y));
        return Own(GEOSGeom_createCollection_r(m_context, GEOS_MULTIPOINT, points.data(),
                                               static_cast<unsigned>(points.size())));
    }

    // Each part becomes one line string; parts with fewer than two points cannot form one and are
    // dropped. If every part is dropped the result is an empty multi-line string, not null.
    Geom Lines(const EMultiShape& shape) const {
        std::vector<GEOSGeometry*> lines;
        for (long part = 0; part < shape.GetNumParts(); ++part) {
            if (shape.GetPartSize(part) < 2)
                continue;
            lines.push_back(GEOSGeom_createLineString_r(
                m_context, Sequence(shape.GetPoints(), shape.GetPartStart(part),
                                    shape.GetPartSize(part), false)));
        }
        return Own(GEOSGeom_createCollection_r(m_context, GEOS_MULTILINESTRING, lines.data(),
                                               static_cast<unsigned>(lines.size())));
    }

    // Rings are combined by the even-odd rule, so holes need no orientation
    // or nesting of their own.
    Geom Polygon(const EMultiShape& shape) const {
        // `area` stays null until the first usable ring, so a shape with no usable ring comes back
        // null and meets nothing.
        Geom area = Own(nullptr);
        for (long part = 0; part < shape.GetNumParts(); ++part) {
            long start = shape.GetPartStart(part), count = shape.GetPartSize(part);
            const auto& points = shape.GetPoints();
            // A closed part already ends on its first point; otherwise Sequence repeats that
            // point, so the ring always closes. Parts with fewer than three points besides the
            // closing one cannot enclose area: a closed part of 4 points has 3 distinct ones and
            // is kept.
            bool closed = count > 0 && points[static_cast<std::size_t>(start)] ==
                                           points[static_cast<std::size_t>(start + count - 1)];
            if (count - (closed ? 1 : 0) < 3)
                continue;
            GEOSGeometry* ring =
                GEOSGeom_createLinearRing_r(m_context, Sequence(points, start, count, !closed));
            if (!ring)
                continue;
            Geom polygon = Own(GEOSGeom_createPolygon_r(m_context, ring, nullptr, 0));
            // Each ring is made valid on its own before combining, so the overlay below works on
            // valid geometry and a self-crossing ring still counts.
            Geom valid = Own(polygon ? GEOSMakeValid_r(m_context, polygon.get()) : nullptr);
            if (!valid)
                continue;
            // The symmetric difference with the area built so far is what applies the even-odd
            // rule: a ring inside an earlier ring cuts a hole, and a third ring inside that hole
            // fills it again. A failed overlay ends the build with null.
            area = area ? Own(GEOSSymDifference_r(m_context, area.get(), valid.get()))
                        : std::move(valid);
            if (!area)
                return area;
        }
        return area;
    }

    GEOSContextHandle_t m_context;
};

// GEOS answers 1, 0, or 2 for an exception.
bool Yes(char answer) {
    // An exception answer (2) counts as no, so a GEOS failure makes a test fail rather than pass.
    return answer == 1;
}

}  // namespace

std::optional<bool> ShapeMeetsMethod(const EShape& feature, const EShape& search, int method) {
    // Codes outside 0..14 are the only nullopt answer; every other outcome is true or false.
    if (method < 0 || method > 14)
        return std::nullopt;
    ERectangle featureExtent = feature.GetExtent(), searchExtent = search.GetExtent();
    // No method here can hold when the extents are disjoint (even method 13's centroid lies inside
    // the feature's extent), so this cheap filter answers false without GEOS.
    if (feature.IsEmpty() || search.IsEmpty() || !featureExtent.Intersects(searchExtent))
        return false;
    // Method 0 asks only that the extents meet, so it is answered here without building any
    // geometry.
    if (method == 0)
        return true;

    // The context is declared before the geometries so that they are destroyed first, while their
    // context is still alive.
    GeosContext context;
    GEOSContextHandle_t c = context.get();
    GeosBuilder builder(c);
    Geom f = builder.Build(feature), s = builder.Build(search);
    if (!f || !s)
        return false;
    switch (method) {
        case 2:
            // Method 2 is the GEOS crosses test.
            return Yes(GEOSCrosses_r(c, f.get(), s.get()));
        case 3: {
            // Method 3 holds only when the common part has at least one dimension: the shapes
            // share a line or an area, not just isolated points.
            Geom common = builder.Own(GEOSIntersection_r(c, f.get(), s.get()));
            return common && !Yes(GEOSisEmpty_r(c, common.get())) &&
                   GEOSGeom_getDimensions_r(c, common.get()) >= 1;
        }
        case 7:
            // Method 7 wants a common point that is not only on boundaries, so shapes that merely
            // touch fail.
            return Yes(GEOSIntersects_r(c, f.get(), s.get())) &&
                   !Yes(GEOSTouches_r(c, f.get(), s.get()));
        case 8:
            return Yes(GEOSWithin_r(c, f.get(), s.get()));
        case 9:
            return Yes(GEOSContains_r(c, f.get(), s.get()));
        case 10:
            // The pattern holds when the second geometry lies in the interior of the first without
            // touching its boundary; with the search passed first, method 10 asks this of the
            // feature inside the search, and method 11 the reverse.
            return Yes(GEOSRelatePattern_r(c, s.get(), f.get(), "T**FF*FF*"));
        case 11:
            return Yes(GEOSRelatePattern_r(c, f.get(), s.get(), "T**FF*FF*"));
        case 12:
            return Yes(GEOSCovers_r(c, f.get(), s.get()));
        case 13: {
            // Method 13 tests the feature's centroid, which may lie outside the feature itself,
            // against the search shape, with the search's boundary counting as covered.
            Geom centroid = builder.Own(GEOSGetCentroid_r(c, f.get()));
            return centroid && Yes(GEOSCovers_r(c, s.get(), centroid.get()));
        }
        case 14:
            return Yes(GEOSEquals_r(c, f.get(), s.get()));
        default:  // 1, 4, 5, 6: any common point
            return Yes(GEOSIntersects_r(c, f.get(), s.get()));
    }
}

bool ShapesWithinDistance(const EShape& a, const EShape& b, double distance) {
    // `!(distance >= 0)` rejects NaN as well as negative distances.
    if (a.IsEmpty() || b.IsEmpty() || !(distance >= 0))
        return false;
    ERectangle reach = a.GetExtent();
    // Any part of `b` within `distance` of `a` must lie in `a`'s extent grown by that much on each
    // side, so extents that miss this box cannot pass.
    reach.Inflate(distance, distance);
    if (!reach.Intersects(b.GetExtent()))
        return false;
    GeosContext context;
    GeosBuilder builder(context.get());
    Geom ga = builder.Build(a), gb = builder.Build(b);
    double measured = 0;
    // GEOSDistance_r answers 1 on success, and any other answer gives false. Touching shapes
    // measure 0 and so pass even at distance 0.
    return ga && gb && GEOSDistance_r(context.get(), ga.get(), gb.get(), &measured) == 1 &&
           measured <= distance;
}
