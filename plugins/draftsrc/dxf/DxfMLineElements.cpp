#include <algorithm>
#include <cstdint>
#include <vector>

#include "plugins/draftsrc/dxf/DxfWholeEntities.h"

// MLINE with every element line. Each vertex (11/21/31) comes with its miter
// direction (13/23/33) and, per element of the style, a parameter list (74
// counts it, 41 gives it) whose first value is the element's offset along
// the miter. Element j runs through vertex + miter * offset(j) at every
// vertex, moved along the segment by its second parameter (where the
// element starts); the breaks that further parameters give are not drawn.

namespace draftsrc {

namespace {

// A style has at most 16 elements; the room is kept a little larger.
constexpr std::size_t kMaxElements = 64;
constexpr std::size_t kMaxMLineVertices = std::size_t{1} << 16;
constexpr int16_t kMLineClosed = 2;

struct MLineVertex {
    CadPoint3 position;
    CadPoint3 direction;
    CadPoint3 miter;
    struct Element {
        double offset = 0;  // along the miter
        double start = 0;   // along the segment
    };
    std::vector<Element> elements;
    int parameter = -1;  // which parameter of the last element the next 41 is
};

}  // namespace

CadEntity* ReadDxfMLineElements(DxfFamilyContext& context) {
    DxfGroupReader& reader = context.state.groups;
    std::vector<MLineVertex> vertices;
    int16_t flags = 0;
    std::size_t elements = 0;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (context.ReadCommon(code)) {
            continue;
        }
        MLineVertex* last = vertices.empty() ? nullptr : &vertices.back();
        switch (code) {
            case 11:
                if (vertices.size() < kMaxMLineVertices) {
                    vertices.push_back({{reader.ReadReal(), 0, 0}, {}, {}, {}, -1});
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
                if (last != nullptr && last->elements.size() < kMaxElements) {
                    last->elements.emplace_back();
                    last->parameter = 0;
                }
                break;
            case 41: {
                const double value = reader.ReadReal();
                if (last != nullptr && !last->elements.empty() && last->parameter >= 0) {
                    if (last->parameter == 0) {
                        last->elements.back().offset = value;
                    } else if (last->parameter == 1) {
                        last->elements.back().start = value;
                    }
                    ++last->parameter;
                }
                break;
            }
            default:
                reader.SkipValue();
                break;
        }
    }
    elements = std::min(elements, kMaxElements);
    // Every element repeats the vertices: the file's point budget decides.
    const std::size_t perElement = vertices.size() + 1;
    elements = std::min(elements, context.TakeCurvePoints(elements * perElement) / perElement);
    const bool closed = (flags & kMLineClosed) != 0 && vertices.size() > 2;
    std::vector<CadPoint3> points;
    std::vector<int32_t> starts;
    for (std::size_t j = 0; j < elements; ++j) {
        starts.push_back(static_cast<int32_t>(points.size()));
        for (const MLineVertex& v : vertices) {
            const MLineVertex::Element e =
                j < v.elements.size() ? v.elements[j] : MLineVertex::Element{};
            points.push_back({v.position.x + v.miter.x * e.offset + v.direction.x * e.start,
                              v.position.y + v.miter.y * e.offset + v.direction.y * e.start,
                              v.position.z + v.miter.z * e.offset + v.direction.z * e.start});
        }
        if (closed) {
            points.push_back(points[static_cast<std::size_t>(starts.back())]);
        }
    }
    CadPathSet* multiline = NewPathSet(context, kCadMultilineElements, points, starts);
    multiline->flags = closed ? 1 : 0;
    return multiline;
}

}  // namespace draftsrc
