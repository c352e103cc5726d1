#include <cmath>
#include <string>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"

// DIMENSION: what a dimension shows is drawn in its block (an anonymous
// "*D" block), whose contents are in the dimension's own plane. The record
// is an insert of that block at the origin, so the tables place it as they
// place inserts. A dimension without a block keeps what draws it: its
// definition points, type, text and the values of its style.

namespace draftsrc {

namespace {

constexpr int16_t kDimensionTypeBits = 7;
constexpr int16_t kOrdinateAlongX = 64;
constexpr double kDegree = 3.14159265358979323846 / 180;

// The point a group code's x, y or z belongs to, or null.
CadPoint3* PointOfCode(CadDimension& d, int16_t code, CadPoint3& textMiddle, CadPoint3& arcPoint) {
    switch (code % 10) {
        case 0:
            return &d.definition;
        case 1:
            return &textMiddle;
        case 3:
            return &d.first;
        case 4:
            return &d.second;
        case 5:
            return &d.onCurve;
        case 6:
            return &arcPoint;
        default:
            return nullptr;
    }
}

}  // namespace

CadEntity* ReadDxfDimension(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    auto* dimension = context.state.drawing.arena.New<CadDimension>();
    std::string blockName;
    std::string styleName;
    std::string text;
    CadPoint3 normal{0, 0, 1};
    CadPoint3 textMiddle;  // in the dimension's plane, as the file gives them
    CadPoint3 arcPoint;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (context.ReadCommon(code)) {
            continue;
        }
        const bool coordinate = code >= 10 && code <= 36 && code % 10 <= 6 && code % 10 != 2;
        if (CadPoint3* point =
                coordinate ? PointOfCode(*dimension, code, textMiddle, arcPoint) : nullptr) {
            const double value = reader.ReadReal();
            (code < 20 ? point->x : code < 30 ? point->y : point->z) = value;
            continue;
        }
        switch (code) {
            case 1:
                text = reader.ReadString();
                break;
            case 2:
                blockName = reader.ReadString();
                break;
            case 3:
                styleName = reader.ReadString();
                break;
            case 42:
                dimension->measurement = reader.ReadReal();
                break;
            case 50:
                dimension->angle = reader.ReadReal() * kDegree;
                break;
            case 70: {
                const int16_t flags = reader.ReadInt16();
                dimension->type = static_cast<int16_t>(flags & kDimensionTypeBits);
                dimension->ordinateAlongX = (flags & kOrdinateAlongX) != 0;
                break;
            }
            case 210:
                normal.x = reader.ReadReal();
                break;
            case 220:
                normal.y = reader.ReadReal();
                break;
            case 230:
                normal.z = reader.ReadReal();
                break;
            default:
                reader.SkipValue();
                break;
        }
    }
    CadDimension& record = *dimension;
    static_cast<CadGraphic&>(record) = context.header;
    record.kind = kCadDimension;
    record.axes = ArbitraryAxes(normal);
    const CadMatrix3 plane = AxesMatrix(normal);
    record.textMiddle = ToWorld(textMiddle, plane);
    record.arcPoint = ToWorld(arcPoint, plane);
    record.text = context.state.CopyText(text);
    record.style = context.state.DimensionStyle(styleName).Scaled();
    // A dimension without a block of its own is drawn from its points, where
    // an insert naming no known block would fall back to the first block.
    record.block = blockName.empty() ? -1 : context.state.BlockIndex(blockName);
    if (record.block < 0 && !blockName.empty()) {
        context.state.AddPendingInsert(&record, blockName, -1);
    }
    return dimension;
}

}  // namespace draftsrc
