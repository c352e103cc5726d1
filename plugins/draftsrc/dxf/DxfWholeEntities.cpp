#include "plugins/draftsrc/dxf/DxfWholeEntities.h"

#include <utility>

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

}  // namespace draftsrc
