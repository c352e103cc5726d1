// A generated DXF drawing of a chosen size, for the drawing benchmarks.
#pragma once

#include <cstdint>
#include <filesystem>

namespace bench {

// A flat drawing of about the given size: layers, a block, and a mix of the
// common entities, each on one of the layers.
void WriteGeneratedDrawing(const std::filesystem::path& path, std::uintmax_t targetBytes);

}  // namespace bench
