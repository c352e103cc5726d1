#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

// Reads a DWG drawing (R13 to R2018) into a new drawing carrying the given
// source kind. Null, with `error` naming the reason (an unsupported
// release, a damaged file, a file that is not a drawing), when it cannot.
// Read whole, the drawing also holds the kinds only that reading takes.
std::unique_ptr<CadDrawing> ReadDwgDrawing(const std::string& path, int32_t sourceKind,
                                           std::string& error, const CadReadOptions& options = {});

// The same for a file image held in memory.
std::unique_ptr<CadDrawing> ReadDwgDrawingFromMemory(const unsigned char* data, std::size_t size,
                                                     int32_t sourceKind, std::string& error,
                                                     const CadReadOptions& options = {});

}  // namespace draftsrc
