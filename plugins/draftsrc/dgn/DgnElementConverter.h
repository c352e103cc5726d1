#pragma once

#include <vector>

#include "plugins/draftsrc/dgn/DgnDesign.h"
#include "plugins/draftsrc/dgn/DgnElement.h"
#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

namespace draftsrc {

// Turns the geometry of single elements into entity records (common header
// left to the caller). Each conversion also answers the element's reference
// point, where tags attached to it are placed from.
class DgnElementConverter {
  public:
    DgnElementConverter(const DgnDesign& design, DrawingArena& arena)
        : design_(design), arena_(arena) {}

    // Lines, line strings, shapes, curves, ellipses, arcs, texts and
    // multilines; null for any other type.
    CadGraphic* Convert(const DgnElement& element, CadPoint3& reference);

    // The vertices of a line string, shape, curve or B-spline pole element:
    // as many as its count says and it holds.
    std::vector<CadPoint3> Vertices(const DgnElement& element) const;

    // The cell record without its components.
    CadCell* CellHeader(const DgnElement& element, CadPoint3& reference);

  private:
    CadGraphic* Line(const DgnElement& element, CadPoint3& reference);
    CadGraphic* LineString(const DgnElement& element, CadPoint3& reference);
    CadGraphic* Ellipse(const DgnElement& element, CadPoint3& reference);
    CadGraphic* Arc(const DgnElement& element, CadPoint3& reference);
    struct ConicSweep {
        double start = 0;
        double end = 0;
    };
    // An ellipse or, with a sweep, an arc whose axes start at byte `at`.
    CadGraphic* Conic(const DgnElement& element, std::size_t at, const ConicSweep* sweep,
                      CadPoint3& reference);
    CadGraphic* Text(const DgnElement& element, CadPoint3& reference);
    CadGraphic* Multiline(const DgnElement& element, CadPoint3& reference);

    CadPoint3 Point3(const DgnElement& element, std::size_t offset) const;
    CadPoint3 RealPoint3(const DgnElement& element, std::size_t offset) const;

    const DgnDesign& design_;
    DrawingArena& arena_;
};

}  // namespace draftsrc
