#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

// Reads an ASCII or binary DXF file into a new drawing. Null only when the
// file cannot be opened; damage in the file shortens what is read.
std::unique_ptr<CadDrawing> ReadDxfDrawing(const std::string& path,
                                           const CadReadOptions& options = {});

// The same for a file image held in memory.
std::unique_ptr<CadDrawing> ReadDxfDrawingFromMemory(const unsigned char* data, std::size_t size,
                                                     const CadReadOptions& options = {});

}  // namespace draftsrc
