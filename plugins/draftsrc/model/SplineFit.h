#pragma once

#include <span>
#include <vector>

#include "plugins/draftsrc/model/CadGeometry.h"

// The cubic B-spline through a spline's fit points, for drawings that keep
// only those (a DWG spline defined by fit points): parameters are the
// cumulative chord lengths, which are also the inner knots, and each end
// takes its tangent direction as the curve's derivative there; an end
// without a tangent (a zero vector) is left free, its second derivative
// zero.

namespace draftsrc {

struct FittedSpline {
    std::vector<CadPoint3> poles;
    std::vector<double> knots;
};

// False when the points cannot make such a curve: fewer than two, a
// coordinate that is not finite, or two consecutive points that coincide.
bool FitCubicSpline(std::span<const CadPoint3> fitPoints, const CadPoint3& startTangent,
                    const CadPoint3& endTangent, FittedSpline& fitted);

}  // namespace draftsrc
