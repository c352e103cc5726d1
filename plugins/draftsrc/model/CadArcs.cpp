#include "plugins/draftsrc/model/CadArcs.h"

#include <cmath>

namespace draftsrc {

CadArc BulgeArc(const CadPoint2& p, const CadPoint2& q, double bulge) {
    constexpr double kPi = 3.14159265358979323846;
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    double chordAngle = std::atan2(std::fabs(dy), std::fabs(dx));
    if (dx < 0) {
        chordAngle = kPi - chordAngle;
    }
    if (dy < 0) {
        chordAngle = 2 * kPi - chordAngle;
    }
    const double alpha = 1.570796327 - 2 * std::atan(std::fabs(bulge));
    const double radius = std::hypot(dx, dy) / 2 / std::cos(alpha);
    const double towardsCentre = bulge > 0 ? chordAngle + alpha : chordAngle - alpha;
    CadArc arc;
    arc.centre = {p.x + radius * std::cos(towardsCentre), p.y + radius * std::sin(towardsCentre)};
    arc.radiusX = arc.radiusY = radius;
    arc.start = towardsCentre >= kPi ? towardsCentre - kPi : towardsCentre + kPi;
    const double sweep = kPi - 2 * alpha;
    arc.end = bulge > 0 ? arc.start + sweep : arc.start - sweep;
    return arc;
}

}  // namespace draftsrc
