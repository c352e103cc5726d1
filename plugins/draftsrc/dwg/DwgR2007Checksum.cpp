#include "plugins/draftsrc/dwg/DwgR2007Checksum.h"

#include <algorithm>
#include <array>

#include "plugins/draftsrc/dwg/DwgR2007ByteOrder.h"

namespace draftsrc {

uint32_t DwgR2007PageChecksum(uint64_t seed, std::span<const uint8_t> bytes) {
    constexpr std::size_t kChunk = 0x15B0;
    constexpr uint32_t kModulus = 0xFFF1;
    seed = (seed + bytes.size()) * 0x343FD + 0x269EC3;
    uint32_t sum1 = static_cast<uint32_t>(seed & 0xFFFF);
    uint32_t sum2 = static_cast<uint32_t>((seed >> 16) & 0xFFFF);
    auto add = [&](uint8_t byte) {
        sum1 += byte;
        sum2 += sum1;
    };
    while (!bytes.empty()) {
        const auto chunk = bytes.first(std::min(kChunk, bytes.size()));
        std::size_t at = 0;
        for (; at + 8 <= chunk.size(); at += 8) {
            for (uint8_t i : kDwgR2007GroupOrder) {
                add(chunk[at + i]);
            }
        }
        const std::size_t tail = chunk.size() - at;
        for (std::size_t i = 0; i < tail; ++i) {
            add(chunk[at + kDwgR2007TailOrder[tail][i]]);
        }
        sum1 %= kModulus;
        sum2 %= kModulus;
        bytes = bytes.subspan(chunk.size());
    }
    return sum2 << 16 | (sum1 & 0xFFFF);
}

}  // namespace draftsrc
