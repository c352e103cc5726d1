#include <vector>

#include "plugins/draftsrc/dwg/DwgWholeEntities.h"
#include "plugins/draftsrc/model/CadHatchPaths.h"

// HATCH: each boundary path becomes one closed part, traced by the drawing
// model's hatch tracer as the DXF reader traces it; the pattern's name and
// the solid fill flag go with the record. What follows the paths (the
// pattern's lines, seed points) is not needed.

namespace draftsrc {

namespace {

constexpr int32_t kPolylinePath = 2;

CadPoint3 Flat3(const CadPoint2& p) {
    return {p.x, p.y, 0};
}

void ReadSplineEdge(DwgObject& o, CadHatchEdge& edge) {
    DwgBitReader& d = o.data;
    edge.degree = d.BitLong();
    const bool rational = d.Bit() == 1;
    d.Bit();  // periodic
    const int64_t knots = d.BitLong();
    const int64_t poles = d.BitLong();
    for (int32_t i = 0, n = DwgBoundedCount(knots, d, 2); i < n; ++i) {
        DwgKeepUpTo(edge.knots, d.BitDouble(), kCadHatchMaxValues);
    }
    for (int32_t i = 0, n = DwgBoundedCount(poles, d, rational ? 130 : 128); i < n; ++i) {
        DwgKeepUpTo(edge.poles, Flat3(d.RawDouble2()), kCadHatchMaxValues);
        if (rational) {
            DwgKeepUpTo(edge.weights, d.BitDouble(), kCadHatchMaxValues);
        }
    }
    if (o.From(DwgRelease::R2010)) {
        const int32_t fitPoints = DwgBoundedCount(d.BitLong(), d, 128);
        for (int32_t i = 0; i < fitPoints; ++i) {
            DwgKeepUpTo(edge.fitPoints, Flat3(d.RawDouble2()), kCadHatchMaxValues);
        }
        if (fitPoints > 0) {
            d.RawDouble2();  // start tangent
            d.RawDouble2();  // end tangent
        }
    }
}

void ReadEdge(DwgObject& o, CadHatchEdge& edge) {
    DwgBitReader& d = o.data;
    edge.type = d.RawChar();
    switch (edge.type) {
        case kCadHatchLineEdge:
            edge.point[0] = d.RawDouble2();
            edge.point[1] = d.RawDouble2();
            break;
        case kCadHatchArcEdge:
        case kCadHatchEllipseEdge:
            edge.point[0] = d.RawDouble2();
            if (edge.type == kCadHatchEllipseEdge) {
                edge.point[1] = d.RawDouble2();
            }
            edge.radius = d.BitDouble();
            edge.start = d.BitDouble();
            edge.end = d.BitDouble();
            edge.counterClockwise = d.Bit() == 1;
            break;
        case kCadHatchSplineEdge:
            ReadSplineEdge(o, edge);
            break;
        default:  // an edge of no known kind: what follows cannot be found
            d.Fail();
            break;
    }
}

void ReadPolylinePath(DwgBitReader& d, CadHatchTracer& tracer) {
    const bool hasBulges = d.Bit() == 1;
    const bool closed = d.Bit() == 1;
    std::vector<CadBulgeVertex> vertices;
    for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, hasBulges ? 130 : 128); i < n; ++i) {
        const CadPoint2 p = d.RawDouble2();
        const double bulge = hasBulges ? d.BitDouble() : 0;
        DwgKeepUpTo(vertices, CadBulgeVertex{p.x, p.y, bulge}, kCadHatchMaxValues);
    }
    if (!d.Failed()) {
        tracer.AddPolyline(vertices, hasBulges, closed);
    }
}

}  // namespace

CadEntity* ReadDwgHatch(DwgObject& o, const CadGraphic& header, DwgWholeContext& context) {
    DwgBitReader& d = o.data;
    if (o.From(DwgRelease::R2004)) {  // the gradient
        d.BitLong();
        d.BitLong();
        d.BitDouble();
        d.BitDouble();
        d.BitLong();
        d.BitDouble();
        for (int32_t i = 0, n = DwgBoundedCount(d.BitLong(), d, 2 + 2 + 2 + 8); i < n; ++i) {
            d.BitDouble();
            d.BitShort();
            d.BitLong();
            d.RawChar();
        }
        o.Texts().Text();  // gradient name
    }
    CadHatchTracer tracer(context.curvePoints);
    tracer.SetElevation(d.BitDouble());
    const CadPoint3 normal = d.BitDouble3();
    const std::string pattern = o.Texts().Text();
    const bool solid = d.Bit() == 1;
    d.Bit();  // associative
    for (int32_t path = 0, n = DwgBoundedCount(d.BitLong(), d, 6); path < n && !d.Failed();
         ++path) {
        const int32_t flags = d.BitLong();
        tracer.StartPath();
        if ((flags & kPolylinePath) != 0) {
            ReadPolylinePath(d, tracer);
        } else {
            for (int32_t i = 0, edges = DwgBoundedCount(d.BitLong(), d, 8);
                 i < edges && !d.Failed(); ++i) {
                CadHatchEdge edge;
                ReadEdge(o, edge);
                if (!d.Failed()) {
                    tracer.AddEdge(edge);
                }
            }
        }
        tracer.FinishPath();
        d.BitLong();  // boundary objects
    }
    CadPathSet* hatch = tracer.Record(context.drawing.arena, header, normal);
    hatch->name = context.drawing.arena.CopyString(pattern);
    hatch->flags = solid ? 1 : 0;
    return hatch;
}

}  // namespace draftsrc
