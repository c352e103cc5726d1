#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

// Every element line of a multiline, for the DXF and DWG readers. Each
// vertex comes with its miter direction and, per element of the style, a
// parameter list whose first value is the element's offset along the miter
// and whose second is where the element starts along the segment. Element j
// runs through vertex + miter * offset(j) + direction * start(j) at every
// vertex; the breaks that further parameters give are not drawn.

namespace draftsrc {

struct CadMultilineVertex {
    CadPoint3 position;
    CadPoint3 direction;
    CadPoint3 miter;
    struct Element {
        double offset = 0;
        double start = 0;
    };
    std::vector<Element> elements;
};

// A style has at most 16 elements; the room is kept a little larger.
inline constexpr std::size_t kCadMultilineMaxElements = 64;
inline constexpr std::size_t kCadMultilineMaxVertices = std::size_t{1} << 16;

// The record of the elements (`elementCount` of the style, as far as the
// budget allows): one part per element, closed back to its first point when
// `closed` and there are more than two vertices.
CadPathSet* NewMultilineElements(DrawingArena& arena, const CadGraphic& header,
                                 std::span<const CadMultilineVertex> vertices,
                                 std::size_t elementCount, bool closed, CadCurveBudget& budget);

}  // namespace draftsrc
