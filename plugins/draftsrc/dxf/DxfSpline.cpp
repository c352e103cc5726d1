#include <cstdint>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"
#include "plugins/draftsrc/model/CadPathSets.h"
#include "plugins/draftsrc/model/SplineCurve.h"

// SPLINE: poles (10/20/30), knots (40), weights (41), fit points (11/21/31),
// degree (71). The curve is traced from its poles; a spline given by fit
// points alone is drawn through them. A HELIX is a spline too: its own
// groups, after its subclass marker, reuse those codes and are passed over.

namespace draftsrc {

namespace {

// Coordinates arrive one group at a time: x starts a point, y and z fill
// the last one.
void SetCoordinate(std::vector<CadPoint3>& points, int axis, double value) {
    if (axis == 0) {
        if (points.size() < kSplineMaxValues) {
            points.push_back({value, 0, 0});
        }
        return;
    }
    if (!points.empty()) {
        (axis == 1 ? points.back().y : points.back().z) = value;
    }
}

}  // namespace

CadEntity* ReadDxfSpline(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    std::vector<CadPoint3> poles;
    std::vector<CadPoint3> fitPoints;
    std::vector<double> knots;
    std::vector<double> weights;
    int degree = 3;
    int32_t flags = 0;
    bool helixGroups = false;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (context.ReadCommon(code)) {
            continue;
        }
        if (code == 100) {
            helixGroups = reader.ReadString() == "AcDbHelix";
            continue;
        }
        if (helixGroups) {
            reader.SkipValue();
            continue;
        }
        switch (code) {
            case 10:
            case 20:
            case 30:
                SetCoordinate(poles, code / 10 - 1, reader.ReadReal());
                break;
            case 11:
            case 21:
            case 31:
                SetCoordinate(fitPoints, code / 10 - 1, reader.ReadReal());
                break;
            case 40:
                if (knots.size() < kSplineMaxValues + kSplineMaxDegree + 1) {
                    knots.push_back(reader.ReadReal());
                } else {
                    reader.SkipValue();
                }
                break;
            case 41:
                if (weights.size() < kSplineMaxValues) {
                    weights.push_back(reader.ReadReal());
                } else {
                    reader.SkipValue();
                }
                break;
            case 70:
                flags = reader.ReadInt16();
                break;
            case 71:
                degree = reader.ReadInt16();
                break;
            default:
                reader.SkipValue();
                break;
        }
    }
    const SplineCurve curve{degree, poles, knots, weights};
    const std::vector<CadPoint3> points =
        SplineEntityPath(curve, fitPoints, (flags & 1) != 0, context.Budget());
    CadPathSet* spline =
        NewCadPathSet(context.Arena(), context.header, kCadSpline, points, std::vector<int32_t>{0});
    spline->flags = flags;
    return spline;
}

}  // namespace draftsrc
