// Whether a text names a coordinate system, read as the viewer reads a map's
// CoordSys column.
#pragma once

#include <string>

namespace tractview::gisfiles {

// True when OGR (PROJ) reads `text` as a coordinate system: "EPSG:5070", a WKT text
// (what a .prj holds), a PROJ string. Blank text names none. Names of files are not
// read: a project's text never makes the viewer open one.
bool namesCoordinateSystem(const std::string& text);

}  // namespace tractview::gisfiles
