#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace draftsrc {

// Both paged families' page checksums are Adler-like sums taken 64 bytes a
// step: each byte of a block weighted by the number of bytes from it to the
// block's end in the order the sums take them. Weights and bytes are 16-bit
// numbers so that the compiler multiplies and adds pairs of them at once.
inline constexpr std::size_t kDwgChecksumBlock = 64;
using DwgChecksumWeights = std::array<int16_t, kDwgChecksumBlock>;

// Adds one block to the two sums.
inline void DwgAddChecksumBlock(const uint8_t* block, const DwgChecksumWeights& weights,
                                uint32_t& sum1, uint32_t& sum2) {
    uint32_t weighted = 0;
    uint32_t plain = 0;
    for (std::size_t i = 0; i < kDwgChecksumBlock; ++i) {
        weighted += static_cast<uint32_t>(static_cast<int32_t>(weights[i]) *
                                          static_cast<int16_t>(block[i]));
        plain += block[i];
    }
    sum2 += kDwgChecksumBlock * sum1 + weighted;
    sum1 += plain;
}

}  // namespace draftsrc
