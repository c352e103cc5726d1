#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "plugins/draftsrc/model/CadGeometry.h"

// B-spline curves (rational or not) traced into points, for the DXF and DGN
// readers. Knot vectors and weights come from hostile files: anything that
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

// Appends the curve's points to `points`, stepping each knot span finely
// enough that no chord strays from the curve by more than `tolerance` (and
// at least once per span), never more than `maxPoints` in all. False, with
// nothing appended, when the poles cannot make a curve of that degree.
bool TraceSpline(const SplineCurve& curve, double tolerance, std::size_t maxPoints,
                 std::vector<CadPoint3>& points);

// A tolerance in the spirit of the arc rule's one-degree steps: a small
// fraction of the size of the poles' box.
double SplineTolerance(std::span<const CadPoint3> poles);

}  // namespace draftsrc
