#pragma once

#include <cstdint>
#include <span>

namespace draftsrc {

// The Adler-like checksum of the R2004 family's page headers and page data,
// continued from `seed`.
uint32_t DwgPageChecksum(uint32_t seed, std::span<const uint8_t> bytes);

}  // namespace draftsrc
