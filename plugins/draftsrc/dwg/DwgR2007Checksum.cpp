#include "plugins/draftsrc/dwg/DwgR2007Checksum.h"

#include <algorithm>
#include <array>

namespace draftsrc {

namespace {

// The order the bytes of each 8-byte group, and of the 1 to 7 bytes left at
// the end of a chunk, enter the sums.
constexpr std::array<uint8_t, 8> kGroupOrder = {6, 7, 4, 5, 2, 3, 0, 1};
constexpr std::array<std::array<uint8_t, 7>, 8> kTailOrder = {{
    {},
    {0},
    {0, 1},
    {0, 1, 2},
    {2, 3, 0, 1},
    {2, 3, 0, 1, 4},
    {2, 3, 0, 1, 4, 5},
    {2, 3, 0, 1, 4, 5, 6},
}};

}  // namespace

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
            for (uint8_t i : kGroupOrder) {
                add(chunk[at + i]);
            }
        }
        const std::size_t tail = chunk.size() - at;
        for (std::size_t i = 0; i < tail; ++i) {
            add(chunk[at + kTailOrder[tail][i]]);
        }
        sum1 %= kModulus;
        sum2 %= kModulus;
        bytes = bytes.subspan(chunk.size());
    }
    return sum2 << 16 | (sum1 & 0xFFFF);
}

}  // namespace draftsrc
