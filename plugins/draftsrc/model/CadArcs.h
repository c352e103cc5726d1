#pragma once

#include <cmath>
#include <cstddef>

#include "plugins/draftsrc/model/CadGeometry.h"

// Curves traced as points: the arc rule and the bulge rule.

namespace draftsrc {

struct CadArc {
    double start = 0;  // angle or parameter, radians
    double end = 0;
    double rotation = 0;
    double radiusX = 0;
    double radiusY = 0;
    CadPoint2 centre;
};

// The arc a polyline bulge draws from p to q (bulge not 0): its centre,
// radius and angles. Traced with a step limit of 10 degrees.
CadArc BulgeArc(const CadPoint2& p, const CadPoint2& q, double bulge);
inline constexpr double kBulgeStepLimit = 10;

// The most points TraceArc gives for a bulge: a bulge sweeps less than a
// full turn, in steps of 10 degrees (or of one degree up to 10 degrees),
// plus the end point.
inline constexpr std::size_t kBulgeArcMaxPoints = 38;

// Steps of one degree from start in the direction of end (or of `stepLimit`
// degrees when the sweep is larger than that), at most 361 of them, then
// the exact end point. The steps turn the first point's cosine and sine by
// the step's, instead of asking libm for both at every point.
template <class Emit>
void TraceArc(const CadArc& arc, double stepLimitDegrees, Emit emit) {
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kDegree = 2 * kPi / 360;
    const double c = std::cos(arc.rotation);
    const double s = std::sin(arc.rotation);
    const auto at = [&](double cosTheta, double sinTheta) {
        const double x = arc.radiusX * cosTheta;
        const double y = arc.radiusY * sinTheta;
        emit(arc.centre.x + c * x - s * y, arc.centre.y + s * x + c * y);
    };
    const double sweepDegrees = std::fabs(arc.end - arc.start) * 57.2957795131;
    const double step = sweepDegrees > stepLimitDegrees ? kDegree * stepLimitDegrees : kDegree;
    const double direction = arc.end >= arc.start ? 1.0 : -1.0;
    const double stepCos = std::cos(step);
    const double stepSin = direction * std::sin(step);
    double cosTheta = std::cos(arc.start);
    double sinTheta = std::sin(arc.start);
    for (int i = 0; i < 361; ++i) {
        const double theta = arc.start + direction * step * i;
        if (direction > 0 ? theta > arc.end : theta < arc.end) {
            break;
        }
        if (theta == arc.end) {
            at(std::cos(theta), std::sin(theta));  // the very point that follows
        } else {
            at(cosTheta, sinTheta);
        }
        const double turned = cosTheta * stepCos - sinTheta * stepSin;
        sinTheta = sinTheta * stepCos + cosTheta * stepSin;
        cosTheta = turned;
    }
    at(std::cos(arc.end), std::sin(arc.end));
}

}  // namespace draftsrc
