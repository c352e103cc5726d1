#pragma once

#include <memory>
#include <string>

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc::fuzz {

// Serves the drawing the way a user's drawing is served: a table of every
// feature kind on it, each loaded, every feature's shape built, every field
// of every record read as text and as number, and the extents computed.
// `fileName` ("drawing.dxf", "drawing.dgn") decides what the tables take the
// drawing for, as a file's extension does. Traps when a walk does not end.
void WalkCadTables(std::unique_ptr<CadDrawing> drawing, const std::string& fileName);

}  // namespace draftsrc::fuzz
