#include "viewer/mapcomponent/SpatialSearch.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace mapcomponent {

namespace {

void ignoreGeosMessage(const char*, void*) {}

// One GEOS context for the user-interface thread; finished at exit.
class GeosContext {
  public:
    GeosContext() : handle_(GEOS_init_r()) {
        GEOSContext_setNoticeMessageHandler_r(handle_, ignoreGeosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(handle_, ignoreGeosMessage, nullptr);
    }
    ~GeosContext() { GEOS_finish_r(handle_); }
    GEOSContextHandle_t get() const { return handle_; }

  private:
    GEOSContextHandle_t handle_;
};

GEOSContextHandle_t geos() {
    static GeosContext context;
    return context.get();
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
        if (shell) {
            closePolygon();
            shellUsable_ = false;
        }
        GEOSGeometry* ring = makeRing(xy, count);
        if (ring == nullptr) {
            return;
        }
        if (shell) {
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
        std::erase(parts_, nullptr);
        if (parts_.empty()) {
            return nullptr;
        }
        if (parts_.size() == 1) {
            return Geom(parts_.front());
        }
        const int collection = type_ == PointShape  ? GEOS_MULTIPOINT
                               : type_ == LineShape ? GEOS_MULTILINESTRING
                                                    : GEOS_MULTIPOLYGON;
        return Geom(GEOSGeom_createCollection_r(geos(), collection, parts_.data(),
                                                unsigned(parts_.size())));
    }

  private:
    // Closes an open ring; rings with fewer than four points are dropped.
    static GEOSGeometry* makeRing(const double* xy, std::size_t count) {
        std::vector<double> closed(xy, xy + 2 * count);
        if (count > 0 && (xy[0] != xy[2 * count - 2] || xy[1] != xy[2 * count - 1])) {
            closed.push_back(xy[0]);
            closed.push_back(xy[1]);
        }
        if (closed.size() < 8) {
            return nullptr;
        }
        GEOSContextHandle_t h = geos();
        return GEOSGeom_createLinearRing_r(
            h, GEOSCoordSeq_copyFromBuffer_r(h, closed.data(), closed.size() / 2, 0, 0));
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
            if (hit != 1) {
                return hit;
            }
            const char touch = GEOSPreparedTouches_r(h, prepared, feature);
            return touch == 2 ? 2 : char(!touch);
        }
        case ContainedBy:
            return GEOSPreparedCovers_r(h, prepared, feature);
        case ContainedByNoEdgeTouch:
            return GEOSPreparedContainsProperly_r(h, prepared, feature);
        case Containing:
            return GEOSCovers_r(h, feature, search);
        case ContainingNoEdgeTouch:
            return GEOSRelatePattern_r(h, feature, search, "T**FF*FF*");
        case CentroidInPolygon: {
            Geom centroid(GEOSGetCentroid_r(h, feature));
            return centroid ? GEOSPreparedIntersects_r(h, prepared, centroid.get()) : 2;
        }
        case Identical:
            return GEOSEquals_r(h, search, feature);
        default:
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
        if (repaired_ || !geom_) {
            return false;
        }
        repaired_ = true;
        Geom fixed{GEOSMakeValid_r(geos(), geom_.get())};
        if (!fixed) {
            return false;
        }
        geom_ = std::move(fixed);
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

// Runs predicate(feature geometry) over the R-tree candidates of box, retrying once with
// a repaired feature geometry when GEOS fails on an invalid one. `inside`, when given,
// answers whether everything in a box surely matches, which spares the exact test of
// every point deep inside a search polygon.
template <class Predicate>
std::vector<std::uint32_t> scan(const FeatureStore& store, const Box& box,
                                const std::vector<bool>* filter, bool exact, Predicate&& predicate,
                                const SearchGeometry* inside = nullptr) {
    std::vector<std::uint32_t> found;
    auto visit = [&](std::uint32_t f, bool sure) {
        if (filter != nullptr && (f >= filter->size() || !(*filter)[f])) {
            return true;
        }
        if (!exact || sure) {
            found.push_back(f);
            return true;
        }
        Geom feature = featureToGeos(store, f);
        if (!feature) {
            return true;
        }
        char hit = predicate(feature.get());
        if (hit == 2) {
            if (Geom fixed{GEOSMakeValid_r(geos(), feature.get())}) {
                hit = predicate(fixed.get());
            }
        }
        if (hit == 1) {
            found.push_back(f);
        }
        return true;
    };
    if (inside != nullptr) {
        store.index().searchClassified(
            box,
            [&](const Box& b) {
                Geom rect(GEOSGeom_createRectangle_r(geos(), b.minX, b.minY, b.maxX, b.maxY));
                return rect && GEOSPreparedContains_r(geos(), inside->prepared(), rect.get()) == 1
                           ? 2
                           : 1;
            },
            visit);
    } else {
        store.index().search(box, [&](std::uint32_t f) { return visit(f, false); });
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Methods under which a point feature inside the search area surely matches.
bool pointsInsideMatch(int method) {
    switch (method) {
        case CommonPoint:
        case CommonPointOrLineCross:
        case EdgeTouchOrAreaIntersect:
        case AreaIntersect:
        case ContainedBy:
        case CentroidInPolygon:
            return true;
        default:
            return false;
    }
}

bool usable(const Shape& shape) {
    if (shape.isEmpty()) {
        return false;
    }
    return std::all_of(shape.vertices().begin(), shape.vertices().end(),
                       [](const Point& p) { return std::isfinite(p.X) && std::isfinite(p.Y); });
}

}  // namespace

std::vector<std::uint32_t> searchByShape(const FeatureStore& store, const Shape& shape, int method,
                                         const std::vector<bool>* filter) {
    if (!usable(shape) || method < ExtentOverlap || method > Identical) {
        return {};
    }
    if (method == ExtentOverlap) {
        return scan(store, boxOf(shape, 0), filter, false, [](const GEOSGeometry*) { return 1; });
    }
    SearchGeometry search(shape);
    if (!search.usable()) {
        return {};
    }
    auto predicate = [&](const GEOSGeometry* feature) {
        char hit = test(method, search.prepared(), search.geom(), feature);
        if (hit == 2 && search.repair()) {
            hit = test(method, search.prepared(), search.geom(), feature);
        }
        return hit;
    };
    const bool wholeNodes =
        store.shapeType() == PointShape && search.isArea() && pointsInsideMatch(method);
    return scan(store, boxOf(shape, 0), filter, true, predicate, wholeNodes ? &search : nullptr);
}

std::vector<std::uint32_t> searchByDistance(const FeatureStore& store, const Shape& shape,
                                            double distance, const std::vector<bool>* filter) {
    if (!usable(shape) || !(distance >= 0) || !std::isfinite(distance)) {
        return {};
    }
    SearchGeometry search(shape);
    if (!search.usable()) {
        return {};
    }
    return scan(store, boxOf(shape, distance), filter, true, [&](const GEOSGeometry* feature) {
        char hit = GEOSPreparedDistanceWithin_r(geos(), search.prepared(), feature, distance);
        if (hit == 2 && search.repair()) {
            hit = GEOSPreparedDistanceWithin_r(geos(), search.prepared(), feature, distance);
        }
        return hit;
    });
}

}  // namespace mapcomponent
