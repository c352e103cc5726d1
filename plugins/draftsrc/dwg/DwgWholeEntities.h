#pragma once

#include <cstdint>
#include <unordered_map>

#include "plugins/draftsrc/dwg/DwgObject.h"
#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadDrawing.h"

// The entities only a whole reading of a drawing takes, as the DXF reader
// takes them: SPLINE, HATCH, the DIMENSION kinds, LEADER and MULTILEADER
// (ATTDEF and MLINE with every element line are the converter's own, beside
// ATTRIB and MLINE). Each reads the object's own data after its common
// entity data; the records are built by the drawing model's tracers.

namespace draftsrc {

struct DwgWholeContext {
    CadDrawing& drawing;
    CadCurveBudget& curvePoints;
    const std::unordered_map<uint64_t, int>& blocks;  // block header handles to indices
};

CadEntity* ReadDwgSpline(DwgObject& object, const CadGraphic& header, DwgWholeContext& context);
CadEntity* ReadDwgHatch(DwgObject& object, const CadGraphic& header, DwgWholeContext& context);
CadEntity* ReadDwgDimension(DwgObject& object, const CadGraphic& header, DwgWholeContext& context);
CadEntity* ReadDwgLeader(DwgObject& object, const CadGraphic& header, DwgWholeContext& context);
CadEntity* ReadDwgMultiLeader(DwgObject& object, const CadGraphic& header,
                              DwgWholeContext& context);

}  // namespace draftsrc
