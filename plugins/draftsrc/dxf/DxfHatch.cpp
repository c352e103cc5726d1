#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"
#include "plugins/draftsrc/model/CadArcs.h"
#include "plugins/draftsrc/model/SplineCurve.h"

// HATCH: each boundary path becomes one closed part. A path is either a
// polyline (vertices with bulges) or a chain of edges: lines, circular arcs,
// elliptic arcs and splines. Points are in the hatch's own plane at its
// elevation and are turned into world coordinates at the end.
//
// The groups are positional: 91 counts the paths, 92 starts one, 72 starts
// an edge (or tells a polyline path whether it has bulges), and everything
// after the hatch style (75) describes the pattern and seed points.

namespace draftsrc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180;
constexpr int32_t kPolylinePath = 2;
// Edges and vertices of one hatch beyond this are dropped; no drawing
// program writes more.
constexpr std::size_t kMaxHatchValues = std::size_t{1} << 20;
// Points of one hatch; the part indexes stay well inside 32 bits.
constexpr std::size_t kMaxHatchPoints = std::size_t{1} << 24;
// Points one spline edge may trace.
constexpr std::size_t kMaxEdgeSplinePoints = 4096;

enum EdgeType { kNoEdge = 0, kLineEdge = 1, kArcEdge = 2, kEllipseEdge = 3, kSplineEdge = 4 };

struct Edge {
    int type = kNoEdge;
    double x[2] = {0, 0}, y[2] = {0, 0};  // 10/20 and 11/21
    double radius = 0;                    // 40: radius, or minor-to-major ratio
    double start = 0, end = 0;            // 50, 51 in degrees
    bool counterClockwise = true;         // 73
    int degree = 3;                       // 94
    std::vector<CadPoint3> poles;         // 10/20 of a spline edge
    std::vector<CadPoint3> fitPoints;     // 11/21 of a spline edge
    std::vector<double> knots;            // 40 of a spline edge
    std::vector<double> weights;          // 42 of a spline edge
};

struct Path {
    int32_t flags = 0;
    bool polyline = false;
    bool hasBulges = false;
    bool closed = false;
    std::vector<CadBulgeVertex> vertices;  // a polyline path
    Edge edge;                             // the edge being read
};

class HatchReader {
  public:
    explicit HatchReader(DxfFamilyContext& context) : context_(context) {}

    CadEntity* Read();

  private:
    void ReadPathGroup(int16_t code);
    void ReadEdgeGroup(int16_t code, double value);
    void FinishEdge();
    void FinishPath();
    void Emit(double x, double y);
    void TraceEdgeArc(const Edge& edge);
    void TraceEdgeSpline(const Edge& edge);
    void CloseRing();

    DxfFamilyContext& context_;
    std::vector<CadPoint3> points_;
    std::vector<int32_t> partStarts_;
    Path path_;
    bool inPath_ = false;
    bool patternStarted_ = false;
    double elevation_ = 0;
    CadPoint3 normal_{0, 0, 1};
    std::string pattern_;
    int32_t solid_ = 0;
};

CadEntity* HatchReader::Read() {
    DxfGroupReader& reader = context_.state.groups;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (context_.ReadCommon(code)) {
            continue;
        }
        if (!patternStarted_) {
            if (code == 75) {
                FinishPath();
                patternStarted_ = true;
                reader.SkipValue();
                continue;
            }
            if (code == 92) {
                FinishPath();
                inPath_ = true;
                partStarts_.push_back(static_cast<int32_t>(points_.size()));
                path_ = Path{};
                path_.flags = reader.ReadInt32();
                path_.polyline = (path_.flags & kPolylinePath) != 0;
                continue;
            }
            if (inPath_) {
                ReadPathGroup(code);
                continue;
            }
        }
        switch (code) {
            case 2:
                pattern_ = reader.ReadString();
                break;
            case 30:
                if (!inPath_ && !patternStarted_) {
                    elevation_ = reader.ReadReal();
                } else {
                    reader.SkipValue();
                }
                break;
            case 70:
                solid_ = reader.ReadInt16();
                break;
            case 210:
                normal_.x = reader.ReadReal();
                break;
            case 220:
                normal_.y = reader.ReadReal();
                break;
            case 230:
                normal_.z = reader.ReadReal();
                break;
            default:
                reader.SkipValue();
                break;
        }
    }
    FinishPath();
    // Plane coordinates into world ones, unless the plane is the world's.
    if (normal_.x != 0 || normal_.y != 0 || normal_.z != 1) {
        const CadMatrix3 axes = AxesMatrix(normal_);
        for (CadPoint3& p : points_) {
            p = ToWorld(p, axes);
        }
    }
    CadPathSet* hatch = NewPathSet(context_, kCadHatch, points_, partStarts_);
    hatch->name = context_.state.CopyText(pattern_);
    hatch->flags = solid_ & 1;
    return hatch;
}

void HatchReader::ReadPathGroup(int16_t code) {
    DxfGroupReader& reader = context_.state.groups;
    if (path_.polyline) {
        switch (code) {
            case 72:
                path_.hasBulges = reader.ReadInt16() != 0;
                return;
            case 73:
                path_.closed = reader.ReadInt16() != 0;
                return;
            case 10:
                if (path_.vertices.size() < kMaxHatchValues) {
                    path_.vertices.push_back({reader.ReadReal(), 0, 0});
                } else {
                    reader.SkipValue();
                }
                return;
            case 20:
                if (!path_.vertices.empty()) {
                    path_.vertices.back().y = reader.ReadReal();
                } else {
                    reader.SkipValue();
                }
                return;
            case 42:
                if (!path_.vertices.empty()) {
                    path_.vertices.back().bulge = reader.ReadReal();
                } else {
                    reader.SkipValue();
                }
                return;
            default:
                reader.SkipValue();
                return;
        }
    }
    switch (code) {
        case 72:
            FinishEdge();
            path_.edge = Edge{};
            path_.edge.type = reader.ReadInt16();
            return;
        case 10:
        case 20:
        case 11:
        case 21:
        case 40:
        case 42:
        case 50:
        case 51:
            ReadEdgeGroup(code, reader.ReadReal());
            return;
        case 73:
        case 94:
            ReadEdgeGroup(code, reader.ReadInt16());
            return;
        default:
            reader.SkipValue();  // counts, tangents, source object handles
            return;
    }
}

void HatchReader::ReadEdgeGroup(int16_t code, double value) {
    Edge& edge = path_.edge;
    const bool spline = edge.type == kSplineEdge;
    const auto append = [](auto& list, auto item) {
        if (list.size() < kMaxHatchValues) {
            list.push_back(item);
        }
    };
    switch (code) {
        case 10:
            if (spline) {
                append(edge.poles, CadPoint3{value, 0, 0});
            } else {
                edge.x[0] = value;
            }
            break;
        case 20:
            if (!spline) {
                edge.y[0] = value;
            } else if (!edge.poles.empty()) {
                edge.poles.back().y = value;
            }
            break;
        case 11:
            if (spline) {
                append(edge.fitPoints, CadPoint3{value, 0, 0});
            } else {
                edge.x[1] = value;
            }
            break;
        case 21:
            if (!spline) {
                edge.y[1] = value;
            } else if (!edge.fitPoints.empty()) {
                edge.fitPoints.back().y = value;
            }
            break;
        case 40:
            if (spline) {
                append(edge.knots, value);
            } else {
                edge.radius = value;
            }
            break;
        case 42:
            if (spline) {
                append(edge.weights, value);
            }
            break;
        case 50:
            edge.start = value;
            break;
        case 51:
            edge.end = value;
            break;
        case 73:
            edge.counterClockwise = value != 0;  // a spline's rational flag, unused
            break;
        case 94:
            edge.degree = static_cast<int>(value);
            break;
        default:
            break;
    }
}

void HatchReader::Emit(double x, double y) {
    if (points_.size() >= kMaxHatchPoints) {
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
void HatchReader::TraceEdgeArc(const Edge& edge) {
    const bool ellipse = edge.type == kEllipseEdge;
    const double major = ellipse ? std::hypot(edge.x[1], edge.y[1]) : edge.radius;
    const double minor = ellipse ? major * edge.radius : edge.radius;
    double start = edge.start * kRadiansPerDegree;
    double end = edge.end * kRadiansPerDegree;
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
    const CadArc arc{start, end,   ellipse ? std::atan2(edge.y[1], edge.x[1]) : 0,
                     major, minor, {edge.x[0], edge.y[0]}};
    // The arc rule gives at most 362 points; the file's budget decides.
    const std::size_t room = context_.TakeCurvePoints(362);
    std::size_t emitted = 0;
    TraceArc(arc, room >= 362 ? 1 : 90, [&](double x, double y) {
        if (emitted++ < std::max<std::size_t>(room, 6)) {
            Emit(x, y);
        }
    });
}

void HatchReader::TraceEdgeSpline(const Edge& edge) {
    std::vector<CadPoint3> traced;
    const SplineCurve curve{edge.degree, edge.poles, edge.knots, edge.weights};
    const std::size_t room = context_.TakeCurvePoints(kMaxEdgeSplinePoints);
    if (!TraceSpline(curve, SplineTolerance(edge.poles), room, traced)) {
        traced = edge.fitPoints.size() >= 2 ? edge.fitPoints : edge.poles;
    }
    for (const CadPoint3& p : traced) {
        Emit(p.x, p.y);
    }
}

void HatchReader::FinishEdge() {
    const Edge& edge = path_.edge;
    switch (edge.type) {
        case kLineEdge:
            Emit(edge.x[0], edge.y[0]);
            Emit(edge.x[1], edge.y[1]);
            break;
        case kArcEdge:
        case kEllipseEdge:
            TraceEdgeArc(edge);
            break;
        case kSplineEdge:
            TraceEdgeSpline(edge);
            break;
        default:
            break;
    }
    path_.edge = Edge{};
}

void HatchReader::CloseRing() {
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

void HatchReader::FinishPath() {
    if (!inPath_) {
        return;
    }
    inPath_ = false;
    if (path_.polyline) {
        const std::vector<CadBulgeVertex>& v = path_.vertices;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::size_t to = i + 1 < v.size() ? i + 1 : 0;
            const bool arc = path_.hasBulges && v[i].bulge != 0 && (to != 0 || path_.closed) &&
                             context_.TakeCurvePoints(kBulgeArcMaxPoints) == kBulgeArcMaxPoints;
            if (!arc) {
                Emit(v[i].x, v[i].y);
                continue;
            }
            TraceArc(BulgeArc({v[i].x, v[i].y}, {v[to].x, v[to].y}, v[i].bulge), kBulgeStepLimit,
                     [&](double x, double y) { Emit(x, y); });
        }
    } else {
        FinishEdge();
    }
    CloseRing();
}

}  // namespace

CadEntity* ReadDxfHatch(DxfFamilyContext& context) {
    return HatchReader(context).Read();
}

}  // namespace draftsrc
