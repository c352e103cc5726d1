#include <cstdint>
#include <string>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"
#include "plugins/draftsrc/model/CadHatchPaths.h"

// HATCH: each boundary path becomes one closed part, traced by the drawing
// model's hatch tracer. The groups are positional: 91 counts the paths, 92
// starts one, 72 starts an edge (or tells a polyline path whether it has
// bulges), and everything after the hatch style (75) describes the pattern
// and seed points.

namespace draftsrc {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;
constexpr int32_t kPolylinePath = 2;

struct Path {
    bool polyline = false;
    bool hasBulges = false;
    bool closed = false;
    std::vector<CadBulgeVertex> vertices;  // a polyline path
    CadHatchEdge edge;                     // the edge being read
};

class HatchReader {
  public:
    explicit HatchReader(DxfFamilyContext& context)
        : context_(context), tracer_(context.Budget()) {}

    CadEntity* Read();

  private:
    void ReadPathGroup(int16_t code);
    void ReadEdgeGroup(int16_t code, double value);
    void FinishEdge();
    void FinishPath();

    DxfFamilyContext& context_;
    CadHatchTracer tracer_;
    Path path_;
    bool inPath_ = false;
    bool patternStarted_ = false;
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
                tracer_.StartPath();
                path_ = Path{};
                path_.polyline = (reader.ReadInt32() & kPolylinePath) != 0;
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
                    tracer_.SetElevation(reader.ReadReal());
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
    CadPathSet* hatch = tracer_.Record(context_.Arena(), context_.header, normal_);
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
                if (path_.vertices.size() < kCadHatchMaxValues) {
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
    CadHatchEdge& edge = path_.edge;
    const bool spline = edge.type == kCadHatchSplineEdge;
    const auto append = [](auto& list, auto item) {
        if (list.size() < kCadHatchMaxValues) {
            list.push_back(item);
        }
    };
    switch (code) {
        case 10:
            if (spline) {
                append(edge.poles, CadPoint3{value, 0, 0});
            } else {
                edge.point[0].x = value;
            }
            break;
        case 20:
            if (!spline) {
                edge.point[0].y = value;
            } else if (!edge.poles.empty()) {
                edge.poles.back().y = value;
            }
            break;
        case 11:
            if (spline) {
                append(edge.fitPoints, CadPoint3{value, 0, 0});
            } else {
                edge.point[1].x = value;
            }
            break;
        case 21:
            if (!spline) {
                edge.point[1].y = value;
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
            edge.start = value * kRadiansPerDegree;
            break;
        case 51:
            edge.end = value * kRadiansPerDegree;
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

void HatchReader::FinishEdge() {
    tracer_.AddEdge(path_.edge);
    path_.edge = CadHatchEdge{};
}

void HatchReader::FinishPath() {
    if (!inPath_) {
        return;
    }
    inPath_ = false;
    if (path_.polyline) {
        tracer_.AddPolyline(path_.vertices, path_.hasBulges, path_.closed);
    } else {
        FinishEdge();
    }
    tracer_.FinishPath();
}

}  // namespace

CadEntity* ReadDxfHatch(DxfFamilyContext& context) {
    return HatchReader(context).Read();
}

}  // namespace draftsrc
