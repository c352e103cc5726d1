#pragma once

#include <cstdint>
#include <span>

namespace draftsrc {

// The 16-bit checksum of the drawing format (reflected polynomial 0xA001),
// continued from `seed` over `bytes`.
uint16_t DwgCrc16(uint16_t seed, std::span<const uint8_t> bytes);

}  // namespace draftsrc
