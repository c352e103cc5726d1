#include "plugins/draftsrc/dwg/DwgR2007Checksum.h"

#include <algorithm>
#include <array>

#include "plugins/draftsrc/dwg/DwgChecksumBlock.h"
#include "plugins/draftsrc/dwg/DwgR2007ByteOrder.h"

namespace draftsrc {

namespace {

// The bytes of each 8-byte group are taken out of their stored order.
constexpr std::size_t kBlock = kDwgChecksumBlock;

constexpr DwgChecksumWeights BlockWeights() {
    DwgChecksumWeights weights{};
    for (std::size_t rank = 0; rank < kBlock; ++rank) {
        weights[rank / 8 * 8 + kDwgR2007GroupOrder[rank % 8]] = static_cast<int16_t>(kBlock - rank);
    }
    return weights;
}

constexpr auto kBlockWeights = BlockWeights();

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
        for (; at + kBlock <= chunk.size(); at += kBlock) {
            DwgAddChecksumBlock(chunk.data() + at, kBlockWeights, sum1, sum2);
        }
        // Then eight bytes a step.
        for (; at + 8 <= chunk.size(); at += 8) {
            uint32_t weighted = 0;
            uint32_t plain = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                const uint32_t byte = chunk[at + kDwgR2007GroupOrder[k]];
                weighted += static_cast<uint32_t>(8 - k) * byte;
                plain += byte;
            }
            sum2 += 8 * sum1 + weighted;
            sum1 += plain;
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
