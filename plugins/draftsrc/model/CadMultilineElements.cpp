#include "plugins/draftsrc/model/CadMultilineElements.h"

#include <algorithm>

#include "plugins/draftsrc/model/CadPathSets.h"

namespace draftsrc {

CadPathSet* NewMultilineElements(DrawingArena& arena, const CadGraphic& header,
                                 std::span<const CadMultilineVertex> vertices,
                                 std::size_t elementCount, bool closed, CadCurveBudget& budget) {
    std::size_t elements = std::min(elementCount, kCadMultilineMaxElements);
    // Every element repeats the vertices: the file's point budget decides.
    const std::size_t perElement = vertices.size() + 1;
    elements = std::min(elements, budget.Take(elements * perElement) / perElement);
    closed = closed && vertices.size() > 2;
    std::vector<CadPoint3> points;
    std::vector<int32_t> starts;
    for (std::size_t j = 0; j < elements; ++j) {
        starts.push_back(static_cast<int32_t>(points.size()));
        for (const CadMultilineVertex& v : vertices) {
            const CadMultilineVertex::Element e =
                j < v.elements.size() ? v.elements[j] : CadMultilineVertex::Element{};
            points.push_back({v.position.x + v.miter.x * e.offset + v.direction.x * e.start,
                              v.position.y + v.miter.y * e.offset + v.direction.y * e.start,
                              v.position.z + v.miter.z * e.offset + v.direction.z * e.start});
        }
        if (closed) {
            points.push_back(points[static_cast<std::size_t>(starts.back())]);
        }
    }
    CadPathSet* multiline = NewCadPathSet(arena, header, kCadMultilineElements, points, starts);
    multiline->flags = closed ? 1 : 0;
    return multiline;
}

}  // namespace draftsrc
