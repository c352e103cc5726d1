#pragma once

#include <cstdint>
#include <span>

namespace draftsrc {

// The 32-bit checksum the R2007 file's section map gives for each data
// page, taken over the page's decompressed data.
uint32_t DwgR2007PageChecksum(uint64_t seed, std::span<const uint8_t> bytes);

}  // namespace draftsrc
