#include "plugins/draftsrc/dwg/DwgPagedChecksum.h"

#include <algorithm>

namespace draftsrc {

uint32_t DwgPageChecksum(uint32_t seed, std::span<const uint8_t> bytes) {
    // Reduced every 0x15B0 bytes, the most that keeps both sums in 32 bits.
    constexpr std::size_t kChunk = 0x15B0;
    constexpr uint32_t kModulus = 0xFFF1;
    uint32_t sum1 = seed & 0xFFFF;
    uint32_t sum2 = seed >> 16;
    while (!bytes.empty()) {
        const std::size_t chunk = std::min(kChunk, bytes.size());
        for (uint8_t byte : bytes.first(chunk)) {
            sum1 += byte;
            sum2 += sum1;
        }
        sum1 %= kModulus;
        sum2 %= kModulus;
        bytes = bytes.subspan(chunk);
    }
    return sum2 << 16 | (sum1 & 0xFFFF);
}

}  // namespace draftsrc
