#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadGeometry.h"

// B-spline curves (rational or not) traced into points, for the DXF, DWG and
// DGN readers. Knot vectors and weights come from hostile files: anything that
// does not make a curve is replaced or refused, never trusted.

namespace draftsrc {

struct SplineCurve {
    int degree = 3;
    std::span<const CadPoint3> poles;
    // Pole count + degree + 1 non-decreasing values; any other list is
    // replaced by a clamped uniform one.
    std::span<const double> knots;
    // One positive weight per pole; any other list counts as all ones.
    std::span<const double> weights;
};

// The highest degree traced; a higher one is refused.
inline constexpr int kSplineMaxDegree = 25;
// Poles, fit points and weights a reader keeps of one spline: no drawing
// program writes more, and a file claiming more is cut there.
inline constexpr std::size_t kSplineMaxValues = std::size_t{1} << 16;

// Appends the curve's points to `points`, stepping each knot span finely
// enough that no chord strays from the curve by more than `tolerance` (and
// at least once per span), never more than `maxPoints` in all. False, with
// nothing appended, when the poles cannot make a curve of that degree.
bool TraceSpline(const SplineCurve& curve, double tolerance, std::size_t maxPoints,
                 std::vector<CadPoint3>& points);

// A tolerance in the spirit of the arc rule's one-degree steps: a small
// fraction of the size of the poles' box.
double SplineTolerance(std::span<const CadPoint3> poles);

// The points a drawing's spline (or a hatch's spline edge) is drawn with:
// the curve traced within SplineTolerance, at most `maxPoints` of them;
// failing that its fit points, which lie on the curve, and failing those
// its poles, which frame it.
std::vector<CadPoint3> SplineOrFramePoints(const SplineCurve& curve,
                                           std::span<const CadPoint3> fitPoints,
                                           std::size_t maxPoints);

// The most points one spline entity traces.
inline constexpr std::size_t kSplineEntityMaxPoints = std::size_t{1} << 16;

// A spline entity's path: its points from SplineOrFramePoints within the
// room the budget gives it, closed back to the first point when `closed`.
std::vector<CadPoint3> SplineEntityPath(const SplineCurve& curve,
                                        std::span<const CadPoint3> fitPoints, bool closed,
                                        CadCurveBudget& budget);

}  // namespace draftsrc
