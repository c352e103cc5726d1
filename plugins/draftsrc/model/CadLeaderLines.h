#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

// The lines of a leader or multileader, for the DXF and DWG readers, and an
// arrow head at the start of each line drawn as a closed triangle (length
// the arrow size, width a third of it, as the default closed arrow).

namespace draftsrc {

// The arrow size when neither the entity nor its style gives one.
inline constexpr double kCadDefaultArrowSize = 0.18;

class CadLeaderLines {
  public:
    // Vertices of one leader beyond this are dropped; no drawing has more.
    static constexpr std::size_t kMaxVertices = std::size_t{1} << 16;

    void StartLine();
    // A vertex of the line started last; nothing before the first line.
    void Add(const CadPoint3& p);
    // The last vertex of the line started last, or null when it has none.
    CadPoint3* LastOfLine();
    // The line started last continued past its end by `length` in its own
    // direction (a leader's line running on under its text).
    void ExtendLastLine(double length);
    // A head at each line's first vertex, pointing away from its second.
    void AddArrowHeads(double size);
    // The lines, then the heads, each a part of the record.
    CadPathSet* Record(DrawingArena& arena, const CadGraphic& header, int32_t kind) const;

  private:
    struct Head {
        CadPoint3 tip, left, right;
    };
    std::vector<CadPoint3> points_;
    std::vector<int32_t> starts_;
    std::vector<Head> heads_;
};

}  // namespace draftsrc
