#include "plugins/draftsrc/dwg/DwgCrc16.h"

#include <array>

namespace draftsrc {

namespace {

// Table k gives a byte's effect on the checksum k bytes on, so that eight
// bytes are taken a step with eight independent look-ups.
using Tables = std::array<std::array<uint16_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned value = byte;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ 0xA001 : value >> 1;
        }
        tables[0][byte] = static_cast<uint16_t>(value);
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const uint16_t previous = tables[k - 1][byte];
            tables[k][byte] = static_cast<uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

}  // namespace

uint16_t DwgCrc16(uint16_t seed, std::span<const uint8_t> bytes) {
    uint16_t crc = seed;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        const uint8_t* b = bytes.data() + at;
        crc = static_cast<uint16_t>(kTables[7][(crc ^ b[0]) & 0xFF] ^
                                    kTables[6][((crc >> 8) ^ b[1]) & 0xFF] ^ kTables[5][b[2]] ^
                                    kTables[4][b[3]] ^ kTables[3][b[4]] ^ kTables[2][b[5]] ^
                                    kTables[1][b[6]] ^ kTables[0][b[7]]);
    }
    for (; at < bytes.size(); ++at) {
        crc = static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ bytes[at]) & 0xFF]);
    }
    return crc;
}

}  // namespace draftsrc
