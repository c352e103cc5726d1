#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace draftsrc {

// Decompresses one page of the R2004 family's LZ77 variant into `out`,
// never writing past it. Returns the number of bytes produced, or -1 with
// `reason` set when the stream ends early, refers back before its start or
// would produce more than `out` holds.
std::ptrdiff_t DwgLz77Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                 std::string& reason);

}  // namespace draftsrc
