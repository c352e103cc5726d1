#pragma once

#include <cstdint>
#include <span>

namespace draftsrc {

// The 32-bit CRC the paged releases store (reflected polynomial 0xEDB88320),
// continued from `seed`; a seed of 0 starts a fresh sum.
uint32_t DwgCrc32(std::span<const uint8_t> bytes, uint32_t seed = 0);

}  // namespace draftsrc
