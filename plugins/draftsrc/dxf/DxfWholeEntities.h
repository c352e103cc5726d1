#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/draftsrc/dxf/DxfEntityParser.h"
#include "plugins/draftsrc/dxf/DxfReadState.h"

// The entities only a whole reading of a drawing takes: SPLINE, HATCH,
// DIMENSION, LEADER, MULTILEADER, ATTDEF (as a text of its own, at the top
// level; inserts do not draw them) and MLINE with every element line.
// Each family reads its groups in a file of its own; they share the common
// header groups of DxfEntityParser.

namespace draftsrc {

class DxfWholeEntities {
  public:
    DxfWholeEntities(DxfReadState& state, DxfEntityParser& common)
        : state_(state), common_(common) {}

    // The record of an entity this reading takes, or null for any other
    // name; then nothing has been read.
    CadEntity* Parse(std::string_view name);

  private:
    DxfReadState& state_;
    DxfEntityParser& common_;
};

// What the family readers share: the group reader, the header groups every
// entity carries and the arena the records go to.
struct DxfFamilyContext {
    DxfReadState& state;
    DxfEntityParser& common;
    CadGraphic header;

    // Reads a header group (handle, layer, colour, ...); false for others.
    bool ReadCommon(int16_t code) { return common.ReadCommonGroup(code, header); }
    // Points of curves traced while reading, taken from the file's budget:
    // at most `wanted`, fewer once the budget runs low.
    std::size_t TakeCurvePoints(std::size_t wanted);
};

// Paths of points as one record of the drawing: parts start at the given
// indexes. The points are copied into the drawing's arena.
CadPathSet* NewPathSet(DxfFamilyContext& context, int32_t kind,
                       const std::vector<CadPoint3>& points,
                       const std::vector<int32_t>& partStarts);

CadEntity* ReadDxfSpline(DxfFamilyContext& context);
CadEntity* ReadDxfHatch(DxfFamilyContext& context);
CadEntity* ReadDxfDimension(DxfFamilyContext& context);
CadEntity* ReadDxfLeader(DxfFamilyContext& context);
CadEntity* ReadDxfMultiLeader(DxfFamilyContext& context);
CadEntity* ReadDxfMLineElements(DxfFamilyContext& context);

}  // namespace draftsrc
