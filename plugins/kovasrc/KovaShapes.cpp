/*
 * Converts shapes both ways between the client library and the framework. ShapeFromServer picks
 * the framework type from the server shape's kind and lets FillParts copy the points, rings, z and
 * measures. ShapeToServer dispatches on the framework type and builds the server shape, following
 * the layer's rules for z, measures and simple lines.
 */
#include "plugins/kovasrc/KovaShapes.h"

#include <vector>

namespace {

// Copies the points and rings of a server shape into a multi-part shape;
// each ring (subpart) becomes a part.
bool FillParts(KV_SHAPE shape, EMultiShape& target) {
    int32_t parts = 0, subparts = 0, points = 0;
    // Fails when either count call fails, when a count is negative, or when there are more points
    // than a multi-part shape can hold. The part count is read but not used.
    if (KV_shape_get_num_parts(shape, &parts, &subparts) != KV_SUCCESS ||
        KV_shape_get_num_points(shape, &points) != KV_SUCCESS || points < 0 || subparts < 0 ||
        points > EMultiShape::kMaxPoints)
        return false;
    std::vector<int32_t> subpartStarts(subparts);
    std::vector<KV_POINT> xy(points);
    const bool hasZ = KV_shape_is_3D(shape) != 0;
    const bool hasM = KV_shape_is_measured(shape) != 0;
    std::vector<double> z(hasZ ? points : 0), m(hasM ? points : 0);
    // Only ring starts are requested, since the part offsets argument is null. The z and m arrays
    // are requested only when the shape has them.
    if (KV_shape_get_all_points(shape, nullptr, subpartStarts.data(), xy.data(),
                                hasZ ? z.data() : nullptr, hasM ? m.data() : nullptr) != KV_SUCCESS)
        return false;
    std::vector<long> sizes;
    for (int32_t i = 0; i < subparts; ++i) {
        // Each ring runs to the next ring's start, and the last ring runs to the point count. For
        // example, starts {0, 5} with 9 points give sizes 5 and 4.
        const long end = i + 1 < subparts ? subpartStarts[i + 1] : points;
        // Rejects a start that is negative, lies before the previous end, or runs past the point
        // count.
        if (subpartStarts[i] < 0 || end < subpartStarts[i] || end > points)
            return false;
        sizes.push_back(end - subpartStarts[i]);
    }
    if (!target.AllocatePoints(points, sizes.data(), static_cast<long>(sizes.size())))
        return false;
    std::vector<EVertex>& out = target.GetPoints();
    for (int32_t i = 0; i < points; ++i)
        out[i] = {xy[i].x, xy[i].y};
    target.SetHasZ(hasZ);
    target.SetHasMeasures(hasM);
    // z and measures are moved into the shape only when present, so the shape never carries arrays
    // of the wrong size.
    if (hasZ)
        target.GetZ() = std::move(z);
    if (hasM)
        target.GetMeasures() = std::move(m);
    return true;
}

template <class Shape>
std::unique_ptr<EShape> Filled(KV_SHAPE shape) {
    auto made = std::make_unique<Shape>();
    // The half-filled shape is discarded, and null is returned, when FillParts fails.
    return FillParts(shape, *made) ? std::move(made) : nullptr;
}

}  // namespace

std::unique_ptr<EShape> ShapeFromServer(KV_SHAPE shape) {
    // A null handle gives a nil shape, not null.
    if (!shape || KV_shape_is_nil(shape))
        return std::make_unique<ENilShape>();
    if (KV_shape_is_polygon(shape))
        return Filled<EPolygon>(shape);
    // Simple lines become ELine just as ordinary lines do.
    if (KV_shape_is_line(shape) || KV_shape_is_simple_line(shape))
        return Filled<ELine>(shape);
    // A shape of no known kind gives null.
    if (!KV_shape_is_point(shape))
        return nullptr;
    if (KV_shape_is_multipart(shape))
        return Filled<EMultiPoint>(shape);
    // A single point is read through a temporary multi-point, and anything other than exactly one
    // point gives null.
    EMultiPoint points;
    if (!FillParts(shape, points) || points.GetNumPoints() != 1)
        return nullptr;
    auto point = std::make_unique<EPoint>(points.GetPoints()[0].x, points.GetPoints()[0].y);
    if (points.HasZ())
        point->z = points.GetZ()[0];
    if (points.HasMeasures())
        point->m = points.GetMeasures()[0];
    return point;
}

int32_t ShapeToServer(const EShape& shape, const KovaLayerShapeRules& rules, KV_SHAPE target) {
    switch (shape.GetShapeType()) {
        case EShape::kNil:
            return KV_shape_make_nil(target);
        case EShape::kRectangle: {
            const ERectangle& r = static_cast<const ERectangle&>(shape);
            const KV_ENVELOPE envelope{r.minX, r.minY, r.maxX, r.maxY};
            return KV_shape_generate_rectangle(&envelope, target);
        }
        case EShape::kPoint: {
            const EPoint& p = static_cast<const EPoint&>(shape);
            const KV_POINT point{p.x, p.y};
            // z and m are passed only when the layer is 3D or measured.
            return KV_shape_generate_point(1, &point, rules.is3D ? &p.z : nullptr,
                                           rules.isMeasured ? &p.m : nullptr, target);
        }
        default:
            break;
    }
    // Every other kind must be a multi-part shape, and anything else is answered with
    // KV_INVALID_SHAPE.
    const auto* multi = dynamic_cast<const EMultiShape*>(&shape);
    if (!multi)
        return KV_INVALID_SHAPE;
    const std::vector<EVertex>& points = multi->GetPoints();
    std::vector<KV_POINT> xy;
    xy.reserve(points.size());
    for (const EVertex& p : points)
        xy.push_back({p.x, p.y});
    // A 3D layer takes z for every point: 0 where the shape has none.
    std::vector<double> flat(rules.is3D && !multi->HasZ() ? points.size() : 0, 0.0);
    // z is null for a layer that is not 3D. Otherwise it is the shape's own z, or a run of zeros
    // of the point count when the shape has none.
    const double* zs = !rules.is3D ? nullptr : multi->HasZ() ? multi->GetZ().data() : flat.data();
    const double* ms =
        rules.isMeasured && multi->HasMeasures() ? multi->GetMeasures().data() : nullptr;
    const auto count = static_cast<int32_t>(points.size());
    std::vector<int32_t> starts;
    // Part starts are point indices into the flat point list built above.
    for (long part = 0; part < multi->GetNumParts(); ++part)
        starts.push_back(static_cast<int32_t>(multi->GetPartStart(part)));
    const auto parts = static_cast<int32_t>(starts.size());
    switch (shape.GetShapeType()) {
        case EShape::kMultiPoint:
            // Multi-points pass no part starts.
            return KV_shape_generate_point(count, xy.data(), zs, ms, target);
        case EShape::kLine:
            // On a layer that allows only simple lines, every line is written as a simple line.
            return rules.simpleLinesOnly
                       ? KV_shape_generate_simple_line(count, parts, starts.data(), xy.data(), zs,
                                                       ms, target)
                       : KV_shape_generate_line(count, parts, starts.data(), xy.data(), zs, ms,
                                                target);
        case EShape::kPolygon:
            return KV_shape_generate_polygon(count, parts, starts.data(), xy.data(), zs, ms,
                                             target);
        default:
            return KV_INVALID_SHAPE;
    }
}
