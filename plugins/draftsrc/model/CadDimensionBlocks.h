#pragma once

#include "plugins/draftsrc/model/CadDrawing.h"

// Dimensions without a block of their own, drawn from their definition
// points as a drawing program draws them, into an anonymous block each (no
// name, base at the origin, content in the dimension's plane) that the
// dimension then places like any dimension block:
// - rotated and aligned: the dimension line through the definition point
//   between the feet of the two extension line origins, extension lines
//   from their origins (less the offset) to past the dimension line, an
//   arrow head (a solid) at each end of the dimension line;
// - radius: a line from the centre to the point on the curve, an arrow head
//   there; diameter: a line across, an arrow head at each end;
// - angular (two lines or three points): the arc through its arc point
//   between the two legs, on the side of the vertex the arc point lies on,
//   extension lines along the legs to the arc where it lies beyond them, an
//   arrow head at each end of the arc;
// - ordinate: a line from the feature (less the offset) to the leader end;
// - the text, centred on the text middle point: the dimension's text with
//   "<>" standing for the measurement, or the measurement when it is empty.

namespace draftsrc {

// Draws every dimension of the drawing (top level and in blocks) whose block
// is -1; the others are left alone.
void DrawDimensionsWithoutBlocks(CadDrawing& drawing);

}  // namespace draftsrc
