#include "plugins/draftsrc/dxf/DxfWholeEntities.h"

#include <algorithm>

#include "plugins/draftsrc/model/CadPathSets.h"

namespace draftsrc {

CadEntity* DxfWholeEntities::Parse(std::string_view name) {
    using Reader = CadEntity* (*)(DxfFamilyContext&);
    static constexpr std::pair<std::string_view, Reader> kFamilies[] = {
        {"SPLINE", ReadDxfSpline},       {"HELIX", ReadDxfSpline},
        {"HATCH", ReadDxfHatch},         {"DIMENSION", ReadDxfDimension},
        {"LEADER", ReadDxfLeader},       {"MULTILEADER", ReadDxfMultiLeader},
        {"MLEADER", ReadDxfMultiLeader}, {"MLINE", ReadDxfMLineElements},
    };
    // An attribute definition carries the groups of an attribute, its
    // default value in group 1.
    if (name == "ATTDEF") {
        CadEntity* definition = common_.Parse("ATTRIB");
        definition->kind = kCadAttributeDefinition;
        return definition;
    }
    for (const auto& [spelling, reader] : kFamilies) {
        if (spelling == name) {
            DxfFamilyContext context{state_, common_, CadGraphic{}};
            return reader(context);
        }
    }
    return nullptr;
}

std::size_t DxfFamilyContext::TakeCurvePoints(std::size_t wanted) {
    const std::size_t taken =
        static_cast<std::size_t>(std::min<uint64_t>(wanted, state.curvePointRoom));
    state.curvePointRoom -= taken;
    return taken;
}

CadPathSet* NewPathSet(DxfFamilyContext& context, int32_t kind,
                       const std::vector<CadPoint3>& points,
                       const std::vector<int32_t>& partStarts) {
    CadPathSet* record = NewCadPathSet(context.state.drawing.arena, kind, points, partStarts);
    static_cast<CadGraphic&>(*record) = context.header;
    record->kind = kind;
    return record;
}

}  // namespace draftsrc
