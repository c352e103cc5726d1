#pragma once

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc::fuzz {

// Reads everything the drawing holds (each record of the entity list and of
// every block chain with its texts, vertices and points, and the tables),
// so that a record pointing outside what its reader made shows. Traps when a
// list does not end.
void TouchDrawing(const CadDrawing& drawing);

}  // namespace draftsrc::fuzz
