#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

// True when the file starts with a design control block (type 9 with 766
// words to follow), whatever its name.
bool IsDgnFile(const std::string& path);

// Reads a DGN design file (version 7 and earlier) into a new drawing. Null
// only when the file cannot be opened; damage in the file ends the read
// early and keeps what was converted. Read whole, it also traces B-spline
// curves and the edges of B-spline surfaces.
std::unique_ptr<CadDrawing> ReadDgnDrawing(const std::string& path,
                                           const CadReadOptions& options = {});

// The same for a file image held in memory.
std::unique_ptr<CadDrawing> ReadDgnDrawingFromMemory(const unsigned char* data, std::size_t size,
                                                     const CadReadOptions& options = {});

}  // namespace draftsrc
