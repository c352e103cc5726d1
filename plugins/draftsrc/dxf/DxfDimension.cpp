#include <string>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"

// DIMENSION: what a dimension shows is drawn in its block (an anonymous
// "*D" block), whose contents are in the dimension's own plane. The record
// is an insert of that block at the origin, so the tables place it as they
// place inserts.

namespace draftsrc {

CadEntity* ReadDxfDimension(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    std::string blockName;
    CadPoint3 normal{0, 0, 1};
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (context.ReadCommon(code)) {
            continue;
        }
        switch (code) {
            case 2:
                blockName = reader.ReadString();
                break;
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
    auto* dimension = context.state.drawing.arena.New<CadInsert>();
    static_cast<CadGraphic&>(*dimension) = context.header;
    dimension->kind = kCadDimension;
    dimension->axes = ArbitraryAxes(normal);
    // A dimension without a block of its own draws nothing, where an insert
    // naming no known block would fall back to the first block.
    dimension->block = blockName.empty() ? -1 : context.state.BlockIndex(blockName);
    if (dimension->block < 0 && !blockName.empty()) {
        context.state.AddPendingInsert(dimension, blockName, -1);
    }
    return dimension;
}

}  // namespace draftsrc
