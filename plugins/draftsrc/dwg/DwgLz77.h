#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace draftsrc {

// The most `compressedSize` bytes can decompress to: no instruction yields
// more than 0xFF bytes for each byte it takes.
constexpr uint64_t DwgLz77MaxOutput(uint64_t compressedSize) {
    return (compressedSize + 1) * 0x100;
}

// What a page that would produce more than `out` holds does: fail, or stop
// where `out` ends (for a page of which only a first part is wanted).
enum class DwgLz77Overflow { kRefuse, kStop };

// Decompresses one page of the R2004 family's LZ77 variant into `out`,
// never writing past it. Returns the number of bytes produced, or -1 with
// `reason` set when the stream ends early, refers back before its start or
// (refusing overflow) would produce more than `out` holds.
std::ptrdiff_t DwgLz77Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                 std::string& reason,
                                 DwgLz77Overflow overflow = DwgLz77Overflow::kRefuse);

}  // namespace draftsrc
