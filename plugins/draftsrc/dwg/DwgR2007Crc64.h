#pragma once

#include <cstdint>
#include <span>

namespace draftsrc {

// The 64-bit CRCs of the R2007 file. Both take the bytes of each 8-byte
// group (and of the 1 to 7 left at the end) in the order the file's writer
// does, which is not their stored order.

// The "normal" CRC (ECMA-182 polynomial, highest bit first), inverted at
// the end: the file header's.
uint64_t DwgR2007NormalCrc(std::span<const uint8_t> bytes, uint64_t seed);
// The "mirrored" CRC (lowest bit first, not inverted): the maps' and pages'.
uint64_t DwgR2007MirroredCrc(std::span<const uint8_t> bytes, uint64_t seed);

// The two ways the file derives a CRC's seed from a seed and the length of
// the data it covers.
uint64_t DwgR2007CrcSeed1(uint64_t seed, uint64_t length);
uint64_t DwgR2007CrcSeed2(uint64_t seed, uint64_t length);

}  // namespace draftsrc
