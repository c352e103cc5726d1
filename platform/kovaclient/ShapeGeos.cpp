// Buffers and the crossing test through GEOS; shapes cross over as WKB.
#include <geos_c.h>

#include <memory>

#include "platform/kovaclient/Shape.h"

namespace kova {
namespace {

// Holds one GEOS context for its whole life; copying is deleted so the context is finished only
// once, and every geometry it makes must be destroyed before it.
class Geos {
  public:
    Geos() : context_(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(context_); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSContextHandle_t context() const { return context_; }

    // Owned geometry, freed with this context.
    struct Deleter {
        GEOSContextHandle_t context;
        // Destroying through the reentrant call needs the same context handle that made the
        // geometry, so the deleter carries it.
        void operator()(GEOSGeometry* g) const { GEOSGeom_destroy_r(context, g); }
    };
    using Geometry = std::unique_ptr<GEOSGeometry, Deleter>;

    Geometry fromShape(const KV_Shape& shape) const {
        // GEOS receives only the 2D coordinates and no SRID, because writeEwkb is called with srid
        // 0 and without Z or M.
        const std::string wkb = writeEwkb(shape, 0, false);
        GEOSWKBReader* reader = GEOSWKBReader_create_r(context_);
        GEOSGeometry* g = GEOSWKBReader_read_r(
            context_, reader, reinterpret_cast<const unsigned char*>(wkb.data()), wkb.size());
        GEOSWKBReader_destroy_r(context_, reader);
        // A read that fails gives a null pointer, so callers must test the Geometry before using
        // it.
        return Geometry(g, Deleter{context_});
    }

    int32_t toShape(const GEOSGeometry* g, KV_Shape& shape) const {
        GEOSWKBWriter* writer = GEOSWKBWriter_create_r(context_);
        // Only x and y are written back, so any Z produced by GEOS is dropped.
        GEOSWKBWriter_setOutputDimension_r(context_, writer, 2);
        size_t size = 0;
        unsigned char* wkb = GEOSWKBWriter_write_r(context_, writer, g, &size);
        GEOSWKBWriter_destroy_r(context_, writer);
        if (wkb == nullptr) {
            return KV_INVALID_SHAPE;
        }
        const int32_t rc = readEwkb(std::string_view(reinterpret_cast<char*>(wkb), size), shape);
        // The bytes belong to GEOS and go back through GEOSFree_r, and only after readEwkb has
        // finished reading them.
        GEOSFree_r(context_, wkb);
        return rc;
    }

  private:
    GEOSContextHandle_t context_;
};

}  // namespace

bool isSimple(const KV_Shape& shape) {
    if (shape.kind == KV_NIL_ENTITY) {
        return false;
    }
    Geos geos;
    auto g = geos.fromShape(shape);
    // A shape that GEOS cannot read counts as not simple.
    return g && GEOSisSimple_r(geos.context(), g.get()) == 1;
}

int32_t buffer(const KV_Shape& source, double distance, int32_t maxPoints, KV_Shape& result) {
    // Fewer than 4 points cannot form a closed outline, so such a maxPoints is rejected before any
    // GEOS work.
    if (source.kind == KV_NIL_ENTITY || maxPoints < 4) {
        return KV_INVALID_ARGUMENT;
    }
    Geos geos;
    auto g = geos.fromShape(source);
    if (!g) {
        return KV_INVALID_SHAPE;
    }
    // Fewer segments per quarter circle until the outline fits in maxPoints.
    for (int quadrantSegments : {8, 4, 2, 1}) {
        Geos::Geometry b(GEOSBuffer_r(geos.context(), g.get(), distance, quadrantSegments),
                         Geos::Deleter{geos.context()});
        if (!b) {
            return KV_INVALID_SHAPE;
        }
        // The first outline whose coordinate count fits is kept; coarser ones are never built.
        if (GEOSGetNumCoordinates_r(geos.context(), b.get()) <= maxPoints) {
            const int32_t srid = source.srid;
            result.srid = srid;
            return geos.toShape(b.get(), result);
        }
    }
    // Even one segment per quarter circle gave more than maxPoints coordinates.
    return KV_TOO_MANY_POINTS;
}

}  // namespace kova
