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
// header groups of DxfEntityParser, and build their records with the
// drawing model's tracers, as the DWG reader does.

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
    DrawingArena& Arena() { return state.drawing.arena; }
    // Points of curves traced while reading come from the file's budget.
    CadCurveBudget& Budget() { return state.curvePoints; }
};

CadEntity* ReadDxfSpline(DxfFamilyContext& context);
CadEntity* ReadDxfHatch(DxfFamilyContext& context);
CadEntity* ReadDxfDimension(DxfFamilyContext& context);
CadEntity* ReadDxfLeader(DxfFamilyContext& context);
CadEntity* ReadDxfMultiLeader(DxfFamilyContext& context);
CadEntity* ReadDxfMLineElements(DxfFamilyContext& context);

}  // namespace draftsrc
