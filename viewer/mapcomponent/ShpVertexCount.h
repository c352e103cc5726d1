#pragma once

#include <QString>
#include <cstddef>

namespace mapcomponent {

// The number of vertices the records of a .shp file declare, read from the record headers
// the .shx points at, to size arrays before the geometry is read. Never more than the file
// can hold, so a hostile header cannot make it large; 0 when the file cannot be read.
std::size_t shpVertexCount(const QString& shpPath);

}  // namespace mapcomponent
