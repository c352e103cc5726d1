// KV_shape_*: making, copying and reading shapes.
#include "platform/kovaclient/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kovaclient/LayerInfo.h"

void KV_Shape::clear() {
    kind = KV_NIL_ENTITY;
    multipart = hasZ = hasM = false;
    parts.clear();
    subparts.clear();
    points.clear();
    z.clear();
    m.clear();
    anno.reset();
    // Resetting simple to -1 makes the next simplicity query recompute it for the new content.
    simple = -1;
}

namespace kova {
namespace {

// Checks counts and offsets of generated parts; answers the first point of each part.
int32_t partStarts(int32_t numPoints, int32_t numParts, const int32_t* offsets,
                   const KV_POINT* points, int32_t minPerPart, std::vector<int32_t>& starts) {
    // offsets may be null only for a single part, which then starts at point 0.
    if (points == nullptr || (offsets == nullptr && numParts != 1)) {
        return KV_INVALID_POINTER;
    }
    if (numPoints < 1 || numPoints > KV_MAX_SHAPE_POINTS || numParts < 1 || numParts > numPoints) {
        return KV_INVALID_SHAPE;
    }
    starts.assign(static_cast<size_t>(numParts), 0);
    // The first start must be 0, and each part must hold at least minPerPart points before the
    // next start or the end. With 7 points, offsets {0,3} and a minimum of 2, the parts hold 3 and
    // 4 points. Decreasing offsets fail because end - start goes negative.
    for (int32_t i = 0; i < numParts; ++i) {
        starts[i] = offsets ? offsets[i] : 0;
        const int32_t end = i + 1 < numParts ? offsets[i + 1] : numPoints;
        if ((i == 0 && starts[i] != 0) || end - starts[i] < minPerPart || end > numPoints) {
            return KV_INVALID_SHAPE;
        }
    }
    // Only x and y are checked for finiteness; z and m values are copied as given.
    for (int32_t i = 0; i < numPoints; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) {
            return KV_INVALID_SHAPE;
        }
    }
    return KV_SUCCESS;
}

void takePoints(KV_Shape& s, const KV_POINT* points, const double* z, const double* m, int32_t from,
                int32_t to) {
    // Copies points [from, to) and reads z or m only when the shape has them, so null arrays are
    // never read.
    for (int32_t i = from; i < to; ++i) {
        s.points.push_back(points[i]);
        if (s.hasZ)
            s.z.push_back(z[i]);
        if (s.hasM)
            s.m.push_back(m[i]);
    }
}

void startShape(KV_Shape& s, int32_t kind, const double* z, const double* m) {
    // clear keeps the SRID. hasZ and hasM come from whether the caller passed those arrays.
    s.clear();
    s.kind = kind;
    s.hasZ = z != nullptr;
    s.hasM = m != nullptr;
}

// Even-odd test of a point against a closed ring.
bool inRing(const KV_POINT& p, const KV_POINT* ring, int32_t n) {
    bool inside = false;
    // j trails i, so every edge (j, i) is tested, including the one from the last point back to
    // the first. An edge flips the state when it straddles p's y and p lies left of the crossing.
    // Horizontal edges fail the straddle test, so the division never has a zero denominator.
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        if ((ring[i].y > p.y) != (ring[j].y > p.y) &&
            p.x <
                (ring[j].x - ring[i].x) * (p.y - ring[i].y) / (ring[j].y - ring[i].y) + ring[i].x) {
            inside = !inside;
        }
    }
    return inside;
}

int32_t generateLine(int32_t numPoints, int32_t numParts, const int32_t* offsets,
                     const KV_POINT* points, const double* z, const double* m, KV_Shape& shape) {
    std::vector<int32_t> starts;
    const int32_t rc = partStarts(numPoints, numParts, offsets, points, 2, starts);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    startShape(shape, KV_LINE_ENTITY, z, m);
    shape.multipart = numParts > 1;
    // Each line part has exactly one subpart. Three-and-four-point parts give parts {0,1} and
    // subparts {0,3}.
    for (int32_t i = 0; i < numParts; ++i) {
        shape.parts.push_back(i);
        shape.subparts.push_back(static_cast<int32_t>(shape.points.size()));
        takePoints(shape, points, z, m, starts[i], i + 1 < numParts ? starts[i + 1] : numPoints);
    }
    return KV_SUCCESS;
}

}  // namespace
}  // namespace kova

using namespace kova;

extern "C" {

// The caller owns the new shape and releases it with KV_shape_free. A null coordref leaves srid 0.
int32_t KV_shape_create(KV_COORDREF coordref, KV_SHAPE* shape) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    *shape = new KV_Shape;
    if (coordref != nullptr) {
        (*shape)->srid = coordref->srid;
    }
    return KV_SUCCESS;
}

void KV_shape_free(KV_SHAPE shape) {
    delete shape;
}

int32_t KV_shape_duplicate(KV_SHAPE source, KV_SHAPE target) {
    if (source == nullptr || target == nullptr) {
        return KV_INVALID_POINTER;
    }
    // Assignment copies every member, and the annotation pointer then shares one Annotation
    // between both shapes.
    if (source != target) {
        *target = *source;
    }
    return KV_SUCCESS;
}

int32_t KV_shape_set_coordref(KV_SHAPE shape, KV_COORDREF coordref) {
    if (shape == nullptr || coordref == nullptr) {
        return KV_INVALID_POINTER;
    }
    shape->srid = coordref->srid;
    return KV_SUCCESS;
}

int32_t KV_shape_make_nil(KV_SHAPE shape) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    shape->clear();
    return KV_SUCCESS;
}

int KV_shape_is_nil(KV_SHAPE s) {
    // A null handle counts as nil but never as any other kind.
    return s == nullptr || s->kind == KV_NIL_ENTITY;
}
int KV_shape_is_point(KV_SHAPE s) {
    return s != nullptr && s->kind == KV_POINT_ENTITY;
}
int KV_shape_is_line(KV_SHAPE s) {
    return s != nullptr && s->kind == KV_LINE_ENTITY;
}
int KV_shape_is_polygon(KV_SHAPE s) {
    return s != nullptr && s->kind == KV_AREA_ENTITY;
}
int KV_shape_is_multipart(KV_SHAPE s) {
    return s != nullptr && s->multipart;
}
int KV_shape_is_3D(KV_SHAPE s) {
    return s != nullptr && s->hasZ;
}
int KV_shape_is_measured(KV_SHAPE s) {
    return s != nullptr && s->hasM;
}

int KV_shape_is_simple_line(KV_SHAPE s) {
    if (!KV_shape_is_line(s)) {
        return 0;
    }
    // Simplicity is computed once with isSimple and cached in the mutable field. clear resets the
    // cache, and KV_shape_generate_simple_line presets it to 1.
    if (s->simple < 0) {
        s->simple = isSimple(*s) ? 1 : 0;
    }
    return s->simple;
}

int32_t KV_shape_get_entity(KV_SHAPE shape, int32_t* entity) {
    if (shape == nullptr || entity == nullptr) {
        return KV_INVALID_POINTER;
    }
    int32_t e = shape->kind;
    if (e == KV_LINE_ENTITY && KV_shape_is_simple_line(shape)) {
        e = KV_SIMPLE_LINE_ENTITY;
    }
    // Simple lines report KV_SIMPLE_LINE_ENTITY. The multipart bit is added for every kind except
    // nil.
    if (e != KV_NIL_ENTITY && shape->multipart) {
        e |= KV_MULTIPART_ENTITY;
    }
    *entity = e;
    return KV_SUCCESS;
}

int32_t KV_shape_get_num_parts(KV_SHAPE shape, int32_t* numParts, int32_t* numSubparts) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    // Either output pointer may be null, and it is then skipped.
    if (numParts)
        *numParts = static_cast<int32_t>(shape->parts.size());
    if (numSubparts)
        *numSubparts = static_cast<int32_t>(shape->subparts.size());
    return KV_SUCCESS;
}

int32_t KV_shape_get_num_points(KV_SHAPE shape, int32_t* numPoints) {
    if (shape == nullptr || numPoints == nullptr) {
        return KV_INVALID_POINTER;
    }
    *numPoints = static_cast<int32_t>(shape->points.size());
    return KV_SUCCESS;
}

int32_t KV_shape_get_all_points(KV_SHAPE shape, int32_t* partOffsets, int32_t* subpartOffsets,
                                KV_POINT* points, double* z, double* measures) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    // Each target must have room for the counts answered by the count functions. Null targets and
    // empty sources are skipped, so a z buffer is left untouched for a 2D shape.
    auto copy = [](auto* target, const auto& source) {
        if (target != nullptr && !source.empty()) {
            std::memcpy(target, source.data(), source.size() * sizeof source[0]);
        }
    };
    copy(partOffsets, shape->parts);
    copy(subpartOffsets, shape->subparts);
    copy(points, shape->points);
    copy(z, shape->z);
    copy(measures, shape->m);
    return KV_SUCCESS;
}

int32_t KV_shape_get_extent(KV_SHAPE shape, KV_ENVELOPE* envelope) {
    if (shape == nullptr || envelope == nullptr) {
        return KV_INVALID_POINTER;
    }
    // An empty shape answers a zeroed envelope together with KV_INVALID_SHAPE.
    if (shape->points.empty()) {
        *envelope = KV_ENVELOPE{};
        return KV_INVALID_SHAPE;
    }
    KV_ENVELOPE e{shape->points[0].x, shape->points[0].y, shape->points[0].x, shape->points[0].y};
    for (const auto& p : shape->points) {
        e.minx = std::min(e.minx, p.x), e.maxx = std::max(e.maxx, p.x);
        e.miny = std::min(e.miny, p.y), e.maxy = std::max(e.maxy, p.y);
    }
    *envelope = e;
    return KV_SUCCESS;
}

int32_t KV_shape_generate_point(int32_t numPoints, const KV_POINT* points, const double* z,
                                const double* measures, KV_SHAPE shape) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    std::vector<int32_t> starts;
    // The points are checked as one part with at least one point. Each point then becomes its own
    // part and subpart, and more than one point makes the shape multipart.
    const int32_t rc = partStarts(numPoints, 1, nullptr, points, 1, starts);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    startShape(*shape, KV_POINT_ENTITY, z, measures);
    shape->multipart = numPoints > 1;
    for (int32_t i = 0; i < numPoints; ++i) {
        shape->parts.push_back(i);
        shape->subparts.push_back(i);
    }
    takePoints(*shape, points, z, measures, 0, numPoints);
    return KV_SUCCESS;
}

int32_t KV_shape_generate_line(int32_t numPoints, int32_t numParts, const int32_t* offsets,
                               const KV_POINT* points, const double* z, const double* measures,
                               KV_SHAPE shape) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    return generateLine(numPoints, numParts, offsets, points, z, measures, *shape);
}

int32_t KV_shape_generate_simple_line(int32_t numPoints, int32_t numParts, const int32_t* offsets,
                                      const KV_POINT* points, const double* z,
                                      const double* measures, KV_SHAPE shape) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    // The line is built in a local shape, so the target is unchanged when the input is invalid or
    // not simple. The SRID is copied first so the move keeps it.
    KV_Shape line;
    line.srid = shape->srid;
    int32_t rc = generateLine(numPoints, numParts, offsets, points, z, measures, line);
    if (rc == KV_SUCCESS && !isSimple(line)) {
        rc = KV_NOT_SIMPLE;
    }
    if (rc == KV_SUCCESS) {
        line.simple = 1;
        *shape = std::move(line);
    }
    return rc;
}

int32_t KV_shape_generate_polygon(int32_t numPoints, int32_t numParts, const int32_t* offsets,
                                  const KV_POINT* points, const double* z, const double* measures,
                                  KV_SHAPE shape) {
    if (shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    std::vector<int32_t> starts;
    const int32_t rc = partStarts(numPoints, numParts, offsets, points, 3, starts);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Each outer ring with the rings that lie inside it, in the order given.
    std::vector<std::vector<int32_t>> polygons;
    std::vector<int32_t> outerOf;
    auto ringEnd = [&](int32_t r) { return r + 1 < numParts ? starts[r + 1] : numPoints; };
    // A ring joins the first earlier polygon whose outer ring contains the ring's first point;
    // otherwise it starts a new polygon. Only outer rings are tested, so a ring inside a hole
    // becomes one more hole of that outer ring. Rings A, B inside A, and C outside A give {A,B}
    // and {C}.
    for (int32_t r = 0; r < numParts; ++r) {
        int32_t owner = -1;
        for (size_t p = 0; p < polygons.size() && owner < 0; ++p) {
            const int32_t outer = polygons[p][0];
            if (inRing(points[starts[r]], points + starts[outer], ringEnd(outer) - starts[outer])) {
                owner = static_cast<int32_t>(p);
            }
        }
        if (owner < 0) {
            polygons.push_back({r});
        } else {
            polygons[owner].push_back(r);
        }
    }
    startShape(*shape, KV_AREA_ENTITY, z, measures);
    shape->multipart = polygons.size() > 1;
    for (const auto& rings : polygons) {
        // parts hold the index of each polygon's first subpart, and subparts hold the index of
        // each ring's first point.
        shape->parts.push_back(static_cast<int32_t>(shape->subparts.size()));
        for (int32_t r : rings) {
            shape->subparts.push_back(static_cast<int32_t>(shape->points.size()));
            takePoints(*shape, points, z, measures, starts[r], ringEnd(r));
            // A ring whose last point differs from its first gets the first point appended, so
            // every stored ring is closed: a 4-point open ring is stored with 5 points.
            const KV_POINT first = points[starts[r]], last = points[ringEnd(r) - 1];
            if (first.x != last.x || first.y != last.y) {
                takePoints(*shape, points, z, measures, starts[r], starts[r] + 1);
            }
        }
    }
    return KV_SUCCESS;
}

int32_t KV_shape_generate_rectangle(const KV_ENVELOPE* e, KV_SHAPE shape) {
    if (e == nullptr || shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    // The negated comparisons reject NaN bounds as well as zero or negative width or height.
    if (!(e->minx < e->maxx) || !(e->miny < e->maxy)) {
        return KV_INVALID_SHAPE;
    }
    const KV_POINT ring[] = {{e->minx, e->miny},
                             {e->minx, e->maxy},
                             {e->maxx, e->maxy},
                             {e->maxx, e->miny},
                             {e->minx, e->miny}};
    // Going through the polygon generator gives the rectangle the same checks and layout as any
    // polygon, without z or m.
    return KV_shape_generate_polygon(5, 1, nullptr, ring, nullptr, nullptr, shape);
}

int32_t KV_shape_generate_buffer(KV_SHAPE source, double distance, int32_t maxPoints,
                                 KV_SHAPE result) {
    if (source == nullptr || result == nullptr) {
        return KV_INVALID_POINTER;
    }
    // The result is built in a local shape, so result is unchanged when buffer fails. The SRID
    // comes from the source.
    if (!std::isfinite(distance)) {
        return KV_INVALID_ARGUMENT;
    }
    KV_Shape made;
    made.srid = source->srid;
    const int32_t rc = buffer(*source, distance, maxPoints, made);
    if (rc == KV_SUCCESS) {
        *result = std::move(made);
    }
    return rc;
}

}  // extern "C"
