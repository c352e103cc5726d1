#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"
#include "plugins/draftsrc/model/CadMultilineElements.h"

// MLINE with every element line, built by the drawing model. Each vertex
// (11/21/31) comes with its segment direction (12/22/32), its miter
// direction (13/23/33) and, per element of the style, a parameter list (74
// counts it, 41 gives it).

namespace draftsrc {

namespace {

constexpr int16_t kMLineClosed = 2;

}  // namespace

CadEntity* ReadDxfMLineElements(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    std::vector<CadMultilineVertex> vertices;
    int parameter = -1;  // which parameter of the last vertex's last element the next 41 is
    int16_t flags = 0;
    std::size_t elements = 0;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (context.ReadCommon(code)) {
            continue;
        }
        CadMultilineVertex* last = vertices.empty() ? nullptr : &vertices.back();
        switch (code) {
            case 11:
                if (vertices.size() < kCadMultilineMaxVertices) {
                    vertices.push_back({{reader.ReadReal(), 0, 0}, {}, {}, {}});
                    parameter = -1;
                } else {
                    reader.SkipValue();
                }
                break;
            case 21:
            case 31:
            case 12:
            case 22:
            case 32:
            case 13:
            case 23:
            case 33: {
                const double value = reader.ReadReal();
                if (last != nullptr) {
                    CadPoint3& p = code % 10 == 1   ? last->position
                                   : code % 10 == 2 ? last->direction
                                                    : last->miter;
                    (code / 10 == 1 ? p.x : code / 10 == 2 ? p.y : p.z) = value;
                }
                break;
            }
            case 71:
                flags = reader.ReadInt16();
                break;
            case 73:
                elements = static_cast<std::size_t>(std::max<int16_t>(reader.ReadInt16(), 0));
                break;
            case 74:
                reader.SkipValue();
                if (last != nullptr && last->elements.size() < kCadMultilineMaxElements) {
                    last->elements.emplace_back();
                    parameter = 0;
                }
                break;
            case 41: {
                const double value = reader.ReadReal();
                if (last != nullptr && !last->elements.empty() && parameter >= 0) {
                    if (parameter == 0) {
                        last->elements.back().offset = value;
                    } else if (parameter == 1) {
                        last->elements.back().start = value;
                    }
                    ++parameter;
                }
                break;
            }
            default:
                reader.SkipValue();
                break;
        }
    }
    return NewMultilineElements(context.Arena(), context.header, vertices, elements,
                                (flags & kMLineClosed) != 0, context.Budget());
}

}  // namespace draftsrc
