/*
 * Finds the features of a FeatureStore that relate to a search shape. The store's R-tree yields
 * candidates whose boxes meet the search extent, and an optional filter drops some of them. Each
 * remaining feature is converted to a GEOS geometry and tested with the predicate chosen by
 * method, or by distance. Results come back as ascending feature numbers. A GEOS failure, reported
 * as 2, triggers at most one repair of the search geometry and a repair of that feature's
 * geometry. Point layers take a shortcut that reads each point from its index box instead of
 * building geometry.
 */
#include "viewer/mapcomponent/SpatialSearch.h"

#include <geos_c.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "viewer/mapcomponent/AreaLocator.h"
#include "viewer/mapcomponent/GeosContext.h"

namespace mapcomponent {

namespace {

GEOSContextHandle_t geos() {
    return geosContext();
}

struct GeomDeleter {
    void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(geos(), g); }
};
struct PreparedDeleter {
    void operator()(const GEOSPreparedGeometry* p) const { GEOSPreparedGeom_destroy_r(geos(), p); }
};
using Geom = std::unique_ptr<GEOSGeometry, GeomDeleter>;
using Prepared = std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>;

// Builds GEOS geometries from flat x, y arrays, part by part.
class GeometryBuilder {
  public:
    explicit GeometryBuilder(int shapeType) : type_(shapeType) {}

    void addPart(const double* xy, std::size_t count, bool shell) {
        GEOSContextHandle_t h = geos();
        // Each vertex of a point part becomes its own point, so a multi-vertex part yields
        // several.
        if (type_ == PointShape) {
            for (std::size_t i = 0; i < count; ++i) {
                parts_.push_back(GEOSGeom_createPointFromXY_r(h, xy[2 * i], xy[2 * i + 1]));
            }
            return;
        }
        if (type_ == LineShape) {
            if (count >= 2) {
                parts_.push_back(GEOSGeom_createLineString_r(
                    h, GEOSCoordSeq_copyFromBuffer_r(h, xy, count, 0, 0)));
            }
            return;
        }
        // A new shell first turns the pending shell and holes into a polygon. shellUsable_ is
        // cleared so that holes after a dropped shell are destroyed rather than attached to the
        // previous polygon.
        if (shell) {
            closePolygon();
            shellUsable_ = false;
        }
        GEOSGeometry* ring = makeRing(xy, count);
        if (ring == nullptr) {
            return;
        }
        if (shell) {
            // The polygon created later in closePolygon takes ownership of shell_ and the holes.
            shell_ = ring;
            shellUsable_ = true;
        } else if (shellUsable_) {
            holes_.push_back(ring);
        } else {
            GEOSGeom_destroy_r(h, ring);
        }
    }

    // Null when nothing usable was added.
    Geom finish() {
        closePolygon();
        // GEOS constructors that failed left nulls here.
        std::erase(parts_, nullptr);
        if (parts_.empty()) {
            return nullptr;
        }
        if (parts_.size() == 1) {
            return Geom(parts_.front());
        }
        // The collection takes ownership of the parts.
        const int collection = type_ == PointShape  ? GEOS_MULTIPOINT
                               : type_ == LineShape ? GEOS_MULTILINESTRING
                                                    : GEOS_MULTIPOLYGON;
        return Geom(GEOSGeom_createCollection_r(geos(), collection, parts_.data(),
                                                unsigned(parts_.size())));
    }

  private:
    // Closes an open ring; rings with fewer than four points are dropped.
    static GEOSGeometry* makeRing(const double* xy, std::size_t count) {
        // An open ring gets its first point appended, so it needs three points; a closed ring
        // needs four. A triangle given as three open points passes, while A, B, A is dropped.
        const bool open = count > 0 && (xy[0] != xy[2 * count - 2] || xy[1] != xy[2 * count - 1]);
        if (count + open < 4) {
            return nullptr;
        }
        GEOSContextHandle_t h = geos();
        if (!open) {
            return GEOSGeom_createLinearRing_r(h,
                                               GEOSCoordSeq_copyFromBuffer_r(h, xy, count, 0, 0));
        }
        std::vector<double> closed(xy, xy + 2 * count);
        closed.push_back(xy[0]);
        closed.push_back(xy[1]);
        return GEOSGeom_createLinearRing_r(
            h, GEOSCoordSeq_copyFromBuffer_r(h, closed.data(), count + 1, 0, 0));
    }

    void closePolygon() {
        if (shell_ == nullptr) {
            return;
        }
        parts_.push_back(
            GEOSGeom_createPolygon_r(geos(), shell_, holes_.data(), unsigned(holes_.size())));
        shell_ = nullptr;
        holes_.clear();
    }

    int type_;
    std::vector<GEOSGeometry*> parts_;
    GEOSGeometry* shell_ = nullptr;
    bool shellUsable_ = false;
    std::vector<GEOSGeometry*> holes_;
};

Geom toGeos(const Shape& shape) {
    GeometryBuilder builder(shape.shapeType());
    const std::vector<Point>& v = shape.vertices();
    for (int part = 0; part < shape.partCount(); ++part) {
        const int begin = shape.partBegin(part);
        builder.addPart(&v[begin].X, std::size_t(shape.partEnd(part) - begin),
                        shape.partIsShell(part));
    }
    return builder.finish();
}

Geom featureToGeos(const FeatureStore& store, std::uint32_t f) {
    if (store.shapeType() == PointShape && store.partEnd(f) - store.partBegin(f) == 1) {
        const double* p = store.xy() + 2 * store.pointBegin(store.partBegin(f));
        return Geom(GEOSGeom_createPointFromXY_r(geos(), p[0], p[1]));
    }
    GeometryBuilder builder(store.shapeType());
    for (std::uint32_t part = store.partBegin(f); part < store.partEnd(f); ++part) {
        const std::uint32_t begin = store.pointBegin(part);
        builder.addPart(store.xy() + 2 * begin, store.pointEnd(part) - begin,
                        store.partIsShell(part));
    }
    return builder.finish();
}

// Dimension of the intersection of interiors and boundaries, from a DE-9IM matrix.
bool sharesLine(const char* matrix) {
    // Cells 0, 1, 3 and 4 are interior/interior, interior/boundary, boundary/interior and
    // boundary/boundary. A '1' or '2' in any of them means the two geometries meet along a line or
    // an area.
    for (int cell : {0, 1, 3, 4}) {
        if (matrix[cell] == '1' || matrix[cell] == '2') {
            return true;
        }
    }
    return false;
}

// 1 true, 0 false, 2 GEOS failed on this pair.
char test(int method, const GEOSPreparedGeometry* prepared, const GEOSGeometry* search,
          const GEOSGeometry* feature) {
    GEOSContextHandle_t h = geos();
    switch (method) {
        case CommonPoint:
        case CommonPointOrLineCross:
        case EdgeTouchOrAreaIntersect:
        case AreaIntersect:
            return GEOSPreparedIntersects_r(h, prepared, feature);
        case PointInPolygon:
            // For a point search, intersecting the feature is the same as being covered by it, so
            // the prepared test is used. Any other search shape must be covered by the feature.
            return GEOSGeomTypeId_r(h, search) == GEOS_POINT
                       ? GEOSPreparedIntersects_r(h, prepared, feature)
                       : GEOSCovers_r(h, feature, search);
        case LineCross:
            return GEOSPreparedCrosses_r(h, prepared, feature);
        case CommonLine: {
            char* matrix = GEOSRelate_r(h, search, feature);
            if (matrix == nullptr) {
                return 2;
            }
            const bool shared = sharesLine(matrix);
            GEOSFree_r(h, matrix);
            return shared;
        }
        case AreaIntersectNoEdgeTouch: {
            const char hit = GEOSPreparedIntersects_r(h, prepared, feature);
            // Only a hit is checked further; a miss or a failure (2) is returned as it is.
            if (hit != 1) {
                return hit;
            }
            const char touch = GEOSPreparedTouches_r(h, prepared, feature);
            // A failed touch test stays 2; otherwise the answer is its negation.
            return touch == 2 ? 2 : char(!touch);
        }
        case ContainedBy:
            return GEOSPreparedCovers_r(h, prepared, feature);
        case ContainedByNoEdgeTouch:
            return GEOSPreparedContainsProperly_r(h, prepared, feature);
        case Containing:
            return GEOSCovers_r(h, feature, search);
        case ContainingNoEdgeTouch:
            // The search shape must lie in the feature's interior: neither its interior nor its
            // boundary may meet the feature's boundary or exterior.
            return GEOSRelatePattern_r(h, feature, search, "T**FF*FF*");
        case CentroidInPolygon: {
            Geom centroid(GEOSGetCentroid_r(h, feature));
            // A feature whose centroid cannot be computed counts as a GEOS failure.
            return centroid ? GEOSPreparedIntersects_r(h, prepared, centroid.get()) : 2;
        }
        case Identical:
            return GEOSEquals_r(h, search, feature);
        default:
            // Unknown methods match nothing.
            return 0;
    }
}

// The search shape as GEOS sees it. It is repaired only when a predicate fails on it:
// repairing a large invalid polygon costs far more than most searches.
class SearchGeometry {
  public:
    explicit SearchGeometry(const Shape& shape) : geom_(toGeos(shape)) { prepare(); }
    bool usable() const { return prepared_ != nullptr; }
    const GEOSGeometry* geom() const { return geom_.get(); }
    const GEOSPreparedGeometry* prepared() const { return prepared_.get(); }
    // True when the shape was repaired now (once at most).
    bool repair() {
        // Repair runs at most once. repaired_ is set before GEOSMakeValid_r, so a failed repair is
        // not retried either.
        if (repaired_ || !geom_) {
            return false;
        }
        repaired_ = true;
        Geom fixed{GEOSMakeValid_r(geos(), geom_.get())};
        if (!fixed) {
            return false;
        }
        geom_ = std::move(fixed);
        // The prepared geometry must be rebuilt from the new geometry before the next predicate
        // runs.
        prepare();
        return usable();
    }
    bool isArea() const {
        const int type = geom_ ? GEOSGeomTypeId_r(geos(), geom_.get()) : -1;
        return type == GEOS_POLYGON || type == GEOS_MULTIPOLYGON;
    }

  private:
    void prepare() { prepared_.reset(geom_ ? GEOSPrepare_r(geos(), geom_.get()) : nullptr); }
    Geom geom_;
    Prepared prepared_;
    bool repaired_ = false;
};

Box boxOf(const Shape& shape, double margin) {
    const Rectangle r = shape.Extent();
    return {r.left - margin, r.bottom - margin, r.right + margin, r.top + margin};
}

// Record numbers found, handed out in ascending order: a bitmap over the records is
// cheaper than sorting a large result.
class FoundSet {
  public:
    // Bits are indexed by feature number, so f must fall within the bitmap sized from
    // featureCount. Adding the same number twice only sets the bit again.
    explicit FoundSet(std::uint32_t featureCount) : bits_((std::size_t(featureCount) + 63) / 64) {}
    // Feature 70 sets bit 6 of word 1.
    void add(std::uint32_t f) { bits_[f / 64] |= std::uint64_t(1) << (f % 64); }
    std::vector<std::uint32_t> ascending() const {
        std::size_t count = 0;
        for (std::uint64_t word : bits_) {
            count += std::size_t(std::popcount(word));
        }
        std::vector<std::uint32_t> found;
        found.reserve(count);
        for (std::size_t w = 0; w < bits_.size(); ++w) {
            // word &= word - 1 clears the lowest set bit, and countr_zero gives its position, so
            // each word yields its features in ascending order.
            for (std::uint64_t word = bits_[w]; word != 0; word &= word - 1) {
                found.push_back(std::uint32_t(w * 64 + std::size_t(std::countr_zero(word))));
            }
        }
        return found;
    }

  private:
    std::vector<std::uint64_t> bits_;
};

// The features whose boxes meet box, pass the filter and pass test(feature number, its
// box).
template <class Test>
std::vector<std::uint32_t> scan(const FeatureStore& store, const Box& box,
                                const std::vector<bool>* filter, Test&& test) {
    FoundSet found(store.featureCount());
    store.index().search(box, [&](std::uint32_t f, const Box& featureBox) {
        // The cheap filter runs before the test. Features beyond the filter's length are excluded.
        if ((filter == nullptr || (f < filter->size() && (*filter)[f])) && test(f, featureBox)) {
            found.add(f);
        }
        // Always true, so the whole index is searched.
        return true;
    });
    return found.ascending();
}

// predicate(feature geometry) on one feature, retried once with a repaired geometry when
// GEOS fails on an invalid one.
template <class Predicate>
bool matches(const FeatureStore& store, std::uint32_t f, Predicate&& predicate) {
    Geom feature = featureToGeos(store, f);
    if (!feature) {
        // A feature with no usable geometry never matches.
        return false;
    }
    char hit = predicate(feature.get());
    if (hit == 2) {
        // A failure still reported after the predicate's own search-shape retry leads to this
        // repair of the feature geometry. A second failure counts as no match.
        if (Geom fixed{GEOSMakeValid_r(geos(), feature.get())}) {
            hit = predicate(fixed.get());
        }
    }
    return hit == 1;
}

// For methods that ask of a single point only where it lies against the search area:
// the locations that match; 0 for the others.
int pointLocationsMatching(int method) {
    constexpr int interior = 1 << AreaLocator::Interior;
    constexpr int boundary = 1 << AreaLocator::Boundary;
    switch (method) {
        case CommonPoint:
        case CommonPointOrLineCross:
        case EdgeTouchOrAreaIntersect:
        case AreaIntersect:
        case ContainedBy:
        case CentroidInPolygon:
            // ContainedBy accepts the boundary because covering includes it, and CentroidInPolygon
            // does too because a point is its own centroid. Methods that return 0 need more than a
            // location and take the GEOS path.
            return interior | boundary;
        case ContainedByNoEdgeTouch:
            return interior;
        default:
            return 0;
    }
}

bool isSinglePoint(const FeatureStore& store, std::uint32_t f) {
    const std::uint32_t part = store.partBegin(f);
    return store.partEnd(f) - part == 1 && store.pointEnd(part) - store.pointBegin(part) == 1;
}

// Whether two points lie within `distance` of each other, measured as GEOS measures
// between two points, so that both answer alike at the limit.
bool pointsWithin(double x1, double y1, double x2, double y2, double distance) {
    const double dx = x1 - x2;
    const double dy = y1 - y2;
    return std::sqrt(dx * dx + dy * dy) <= distance;
}

bool usable(const Shape& shape) {
    if (shape.isEmpty()) {
        return false;
    }
    // Non-finite coordinates make a search return nothing before any GEOS call.
    return std::all_of(shape.vertices().begin(), shape.vertices().end(),
                       [](const Point& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
}

}  // namespace

std::vector<std::uint32_t> searchByShape(const FeatureStore& store, const Shape& shape, int method,
                                         const std::vector<bool>* filter) {
    if (!usable(shape) || method < ExtentOverlap || method > Identical) {
        return {};
    }
    const Box box = boxOf(shape, 0);
    // ExtentOverlap is answered by the index alone: every feature whose box meets the shape's
    // extent matches, without GEOS.
    if (method == ExtentOverlap) {
        return scan(store, box, filter, [](std::uint32_t, const Box&) { return true; });
    }
    SearchGeometry search(shape);
    if (!search.usable()) {
        return {};
    }
    auto predicate = [&](const GEOSGeometry* feature) {
        char hit = test(method, search.prepared(), search.geom(), feature);
        // The search shape is repaired at most once for the whole search, on the first pair that
        // fails. Any failure that remains goes back to matches, which then repairs the feature.
        if (hit == 2 && search.repair()) {
            hit = test(method, search.prepared(), search.geom(), feature);
        }
        return hit;
    };
    const int locations = pointLocationsMatching(method);
    if (store.shapeType() == PointShape && locations != 0 && search.isArea()) {
        // Prepared GEOS predicates on a point ask where it lies; the locator answers
        // alike without building a geometry per point.
        // A single point's box is the point: reading it from the index spares a visit to
        // the store's arrays, in another order, for every point.
        const AreaLocator area(geos(), search.geom());
        const bool allSingle = store.singlePoints();
        return scan(store, box, filter, [&](std::uint32_t f, const Box& point) {
            // Points of multi-point features take the GEOS path. allSingle skips this per-feature
            // check when the store holds only single points.
            if (!allSingle && !isSinglePoint(store, f)) {
                return matches(store, f, predicate);
            }
            // The mask is shifted by the point's location. For ContainedByNoEdgeTouch a boundary
            // point gives 0 and an interior point gives 1; an exterior point gives 0 for every
            // method.
            return (locations >> area.locate(point.minX, point.minY) & 1) != 0;
        });
    }
    return scan(store, box, filter,
                [&](std::uint32_t f, const Box&) { return matches(store, f, predicate); });
}

std::vector<std::uint32_t> searchByDistance(const FeatureStore& store, const Shape& shape,
                                            double distance, const std::vector<bool>* filter) {
    // !(distance >= 0) also rejects NaN.
    if (!usable(shape) || !(distance >= 0) || !std::isfinite(distance)) {
        return {};
    }
    SearchGeometry search(shape);
    if (!search.usable()) {
        return {};
    }
    auto predicate = [&](const GEOSGeometry* feature) {
        char hit = GEOSPreparedDistanceWithin_r(geos(), search.prepared(), feature, distance);
        if (hit == 2 && search.repair()) {
            hit = GEOSPreparedDistanceWithin_r(geos(), search.prepared(), feature, distance);
        }
        return hit;
    };
    // The box grows by the distance on every side, so any feature within reach has an index box
    // that meets it.
    const Box box = boxOf(shape, distance);
    if (store.shapeType() == PointShape && shape.shapeType() == PointShape &&
        shape.vertices().size() == 1) {
        // Point to point: measured here without a GEOS geometry per point; the box of a
        // single point, read from the index, is the point.
        const Point centre = shape.vertices().front();
        const bool allSingle = store.singlePoints();
        return scan(store, box, filter, [&](std::uint32_t f, const Box& point) {
            if (!allSingle && !isSinglePoint(store, f)) {
                return matches(store, f, predicate);
            }
            return pointsWithin(centre.X, centre.Y, point.minX, point.minY, distance);
        });
    }
    // Every other case builds each candidate's GEOS geometry and asks GEOS whether it lies within
    // distance of the prepared search shape.
    return scan(store, box, filter,
                [&](std::uint32_t f, const Box&) { return matches(store, f, predicate); });
}

}  // namespace mapcomponent
