#include "plugins/draftsrc/dwg/DwgPagedChecksum.h"

#include <algorithm>

#include "plugins/draftsrc/dwg/DwgChecksumBlock.h"

namespace draftsrc {

namespace {

constexpr DwgChecksumWeights BlockWeights() {
    DwgChecksumWeights weights{};
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] = static_cast<int16_t>(weights.size() - i);
    }
    return weights;
}

constexpr auto kBlockWeights = BlockWeights();

}  // namespace

uint32_t DwgPageChecksum(uint32_t seed, std::span<const uint8_t> bytes) {
    // Reduced every 0x15B0 bytes, the most that keeps both sums in 32 bits.
    constexpr std::size_t kChunk = 0x15B0;
    constexpr uint32_t kModulus = 0xFFF1;
    uint32_t sum1 = seed & 0xFFFF;
    uint32_t sum2 = seed >> 16;
    while (!bytes.empty()) {
        const std::size_t chunk = std::min(kChunk, bytes.size());
        const uint8_t* b = bytes.data();
        std::size_t at = 0;
        for (; at + kDwgChecksumBlock <= chunk; at += kDwgChecksumBlock) {
            DwgAddChecksumBlock(b + at, kBlockWeights, sum1, sum2);
        }
        // Then eight bytes a step: the same sums with a shorter chain of additions.
        for (; at + 8 <= chunk; at += 8) {
            sum2 += 8 * sum1 + 8u * b[at] + 7u * b[at + 1] + 6u * b[at + 2] + 5u * b[at + 3] +
                    4u * b[at + 4] + 3u * b[at + 5] + 2u * b[at + 6] + b[at + 7];
            sum1 += 0u + b[at] + b[at + 1] + b[at + 2] + b[at + 3] + b[at + 4] + b[at + 5] +
                    b[at + 6] + b[at + 7];
        }
        for (; at < chunk; ++at) {
            sum1 += b[at];
            sum2 += sum1;
        }
        sum1 %= kModulus;
        sum2 %= kModulus;
        bytes = bytes.subspan(chunk);
    }
    return sum2 << 16 | (sum1 & 0xFFFF);
}

}  // namespace draftsrc
