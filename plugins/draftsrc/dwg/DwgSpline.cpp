#include <vector>

#include "plugins/draftsrc/dwg/DwgWholeEntities.h"
#include "plugins/draftsrc/model/CadPathSets.h"
#include "plugins/draftsrc/model/SplineCurve.h"
#include "plugins/draftsrc/model/SplineFit.h"

// SPLINE: a spline is kept either by its control points, knots and weights,
// or by its fit points and end tangents alone; the latter is drawn through
// its fit points as the cubic the drawing program makes of them. The record's
// flags are those of the DXF spline this reading knows: closed (1),
// periodic (2), rational (4).

namespace draftsrc {

namespace {

constexpr int32_t kByControlPoints = 1;
constexpr int32_t kByFitPoints = 2;
constexpr int32_t kCustomKnots = 15;
constexpr int32_t kFlagByFitPoints = 1;
constexpr int32_t kFlagClosed = 4;

}  // namespace

CadEntity* ReadDwgSpline(DwgObject& o, const CadGraphic& header, DwgWholeContext& context) {
    DwgBitReader& d = o.data;
    int32_t scenario = d.BitLong();
    bool closed = false;
    if (o.From(DwgRelease::R2013)) {
        const int32_t flags = d.BitLong();
        const int32_t knotParameter = d.BitLong();
        scenario = knotParameter == kCustomKnots || (flags & kFlagByFitPoints) == 0
                       ? kByControlPoints
                       : kByFitPoints;
        closed = (flags & kFlagClosed) != 0;
    }
    const int32_t degree = d.BitLong();
    bool rational = false;
    bool periodic = false;
    bool weighted = false;
    int64_t knotCount = 0;
    int64_t poleCount = 0;
    int64_t fitCount = 0;
    CadPoint3 startTangent, endTangent;
    if (scenario == kByFitPoints) {
        d.BitDouble();  // fit tolerance
        startTangent = d.BitDouble3();
        endTangent = d.BitDouble3();
        fitCount = d.BitLong();
    } else if (scenario == kByControlPoints) {
        rational = d.Bit() == 1;
        closed = d.Bit() == 1;
        periodic = d.Bit() == 1;
        d.BitDouble();  // knot tolerance
        d.BitDouble();  // control point tolerance
        knotCount = d.BitLong();
        poleCount = d.BitLong();
        weighted = d.Bit() == 1;
    }
    std::vector<double> knots;
    for (int32_t i = 0, n = DwgBoundedCount(knotCount, d, 2); i < n; ++i) {
        DwgKeepUpTo(knots, d.BitDouble(), kSplineMaxValues);
    }
    std::vector<CadPoint3> poles;
    std::vector<double> weights;
    for (int32_t i = 0, n = DwgBoundedCount(poleCount, d, weighted ? 8 : 6); i < n; ++i) {
        DwgKeepUpTo(poles, d.BitDouble3(), kSplineMaxValues);
        if (weighted) {
            DwgKeepUpTo(weights, d.BitDouble(), kSplineMaxValues);
        }
    }
    std::vector<CadPoint3> fitPoints;
    for (int32_t i = 0, n = DwgBoundedCount(fitCount, d, 6); i < n; ++i) {
        DwgKeepUpTo(fitPoints, d.BitDouble3(), kSplineMaxValues);
    }
    if (d.Failed()) {
        return nullptr;
    }
    int curveDegree = degree;
    FittedSpline fitted;
    if (poles.empty() && FitCubicSpline(fitPoints, startTangent, endTangent, fitted)) {
        poles = std::move(fitted.poles);
        knots = std::move(fitted.knots);
        curveDegree = 3;
    }
    const SplineCurve curve{curveDegree, poles, knots, weights};
    const std::vector<CadPoint3> points =
        SplineEntityPath(curve, fitPoints, closed, context.curvePoints);
    const int32_t start = 0;
    CadPathSet* spline =
        NewCadPathSet(context.drawing.arena, header, kCadSpline, points, {&start, 1});
    spline->flags = (closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0);
    return spline;
}

}  // namespace draftsrc
