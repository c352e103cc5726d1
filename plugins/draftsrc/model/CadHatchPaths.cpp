#include "plugins/draftsrc/model/CadHatchPaths.h"

#include <algorithm>
#include <cmath>

#include "plugins/draftsrc/model/CadArcs.h"
#include "plugins/draftsrc/model/CadPathSets.h"
#include "plugins/draftsrc/model/SplineCurve.h"

namespace draftsrc {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Points of one hatch; the part indexes stay well inside 32 bits.
constexpr std::size_t kMaxHatchPoints = std::size_t{1} << 24;
// Points one spline edge may trace.
constexpr std::size_t kMaxEdgeSplinePoints = 4096;
// The arc rule's most points for one edge.
constexpr std::size_t kArcEdgeMaxPoints = 362;

}  // namespace

void CadHatchTracer::StartPath() {
    FinishPath();
    inPath_ = true;
    partStarts_.push_back(static_cast<int32_t>(points_.size()));
}

void CadHatchTracer::Emit(double x, double y) {
    if (points_.size() >= kMaxHatchPoints || partStarts_.empty()) {
        return;
    }
    if (points_.size() > static_cast<std::size_t>(partStarts_.back())) {
        const CadPoint3& last = points_.back();
        if (last.x == x && last.y == y) {
            return;  // where one edge ends the next begins
        }
    }
    points_.push_back({x, y, elevation_});
}

// A clockwise edge keeps the angles of its mirror image: it runs from -start
// to -end.
void CadHatchTracer::TraceEdgeArc(const CadHatchEdge& edge) {
    const bool ellipse = edge.type == kCadHatchEllipseEdge;
    const CadPoint2& axis = edge.point[1];
    const double major = ellipse ? std::hypot(axis.x, axis.y) : edge.radius;
    const double minor = ellipse ? major * edge.radius : edge.radius;
    double start = edge.start;
    double end = edge.end;
    if (edge.counterClockwise) {
        if (end < start) {
            end += 2 * kPi;
        }
    } else {
        start = -start;
        end = -end;
        if (end > start) {
            end -= 2 * kPi;
        }
    }
    if (!std::isfinite(start) || !std::isfinite(end) || std::fabs(end - start) > 2 * kPi + 1e-9) {
        return;
    }
    const CadArc arc{start, end,   ellipse ? std::atan2(axis.y, axis.x) : 0,
                     major, minor, edge.point[0]};
    // The file's budget decides how finely.
    const std::size_t room = budget_.Take(kArcEdgeMaxPoints);
    std::size_t emitted = 0;
    TraceArc(arc, room >= kArcEdgeMaxPoints ? 1 : 90, [&](double x, double y) {
        if (emitted++ < std::max<std::size_t>(room, 6)) {
            Emit(x, y);
        }
    });
}

void CadHatchTracer::AddEdge(const CadHatchEdge& edge) {
    switch (edge.type) {
        case kCadHatchLineEdge:
            Emit(edge.point[0].x, edge.point[0].y);
            Emit(edge.point[1].x, edge.point[1].y);
            break;
        case kCadHatchArcEdge:
        case kCadHatchEllipseEdge:
            TraceEdgeArc(edge);
            break;
        case kCadHatchSplineEdge: {
            const SplineCurve curve{edge.degree, edge.poles, edge.knots, edge.weights};
            const std::size_t room = budget_.Take(kMaxEdgeSplinePoints);
            for (const CadPoint3& p : SplineOrFramePoints(curve, edge.fitPoints, room)) {
                Emit(p.x, p.y);
            }
            break;
        }
        default:
            break;
    }
}

void CadHatchTracer::AddPolyline(std::span<const CadBulgeVertex> v, bool hasBulges, bool closed) {
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::size_t to = i + 1 < v.size() ? i + 1 : 0;
        const bool arc = hasBulges && v[i].bulge != 0 && (to != 0 || closed) &&
                         budget_.Take(kBulgeArcMaxPoints) == kBulgeArcMaxPoints;
        if (!arc) {
            Emit(v[i].x, v[i].y);
            continue;
        }
        TraceArc(BulgeArc({v[i].x, v[i].y}, {v[to].x, v[to].y}, v[i].bulge), kBulgeStepLimit,
                 [&](double x, double y) { Emit(x, y); });
    }
}

void CadHatchTracer::FinishPath() {
    if (!inPath_) {
        return;
    }
    inPath_ = false;
    const std::size_t start = static_cast<std::size_t>(partStarts_.back());
    if (points_.size() - start < 2) {
        points_.resize(start);  // nothing that encloses anything
        partStarts_.pop_back();
        return;
    }
    const CadPoint3 first = points_[start];
    const CadPoint3& last = points_.back();
    if (first.x != last.x || first.y != last.y) {
        points_.push_back(first);
    }
}

CadPathSet* CadHatchTracer::Record(DrawingArena& arena, const CadGraphic& header,
                                   const CadPoint3& normal) {
    FinishPath();
    // Plane coordinates into world ones, unless the plane is the world's.
    if (normal.x != 0 || normal.y != 0 || normal.z != 1) {
        const CadMatrix3 axes = AxesMatrix(normal);
        for (CadPoint3& p : points_) {
            p = ToWorld(p, axes);
        }
    }
    return NewCadPathSet(arena, header, kCadHatch, points_, partStarts_);
}

}  // namespace draftsrc
