#include "plugins/draftsrc/dwg/DwgCrc32.h"

#include <array>

namespace draftsrc {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t DwgCrc32(std::span<const uint8_t> bytes, uint32_t seed) {
    uint32_t inverted = ~seed;
    for (uint8_t byte : bytes) {
        inverted = (inverted >> 8) ^ kTable[(inverted ^ byte) & 0xFF];
    }
    return ~inverted;
}

}  // namespace draftsrc
