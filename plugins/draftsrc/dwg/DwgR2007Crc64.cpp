#include "plugins/draftsrc/dwg/DwgR2007Crc64.h"

#include <array>

#include "plugins/draftsrc/dwg/DwgR2007ByteOrder.h"

namespace draftsrc {

namespace {

constexpr uint64_t kNormalPolynomial = 0x42F0E1EBA9EA3693;
constexpr uint64_t kMirroredPolynomial = 0x95AC9329AC4BC9B5;  // reflected form

constexpr std::array<uint64_t, 256> NormalTable() {
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t value = i << 56;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value >> 63) != 0 ? (value << 1) ^ kNormalPolynomial : value << 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint64_t, 256> MirroredTable() {
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ kMirroredPolynomial : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr auto kNormalTable = NormalTable();
constexpr auto kMirroredTable = MirroredTable();

// The mirrored CRC eight bytes a step: table k gives a byte's effect on the
// CRC k bytes on.
constexpr std::array<std::array<uint64_t, 256>, 8> MirroredSlices() {
    std::array<std::array<uint64_t, 256>, 8> slices{};
    slices[0] = kMirroredTable;
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t i = 0; i < 256; ++i) {
            const uint64_t previous = slices[k - 1][i];
            slices[k][i] = (previous >> 8) ^ kMirroredTable[previous & 0xFF];
        }
    }
    return slices;
}

constexpr auto kMirroredSlices = MirroredSlices();

template <class Step>
uint64_t InFileOrder(std::span<const uint8_t> bytes, uint64_t crc, Step step) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        for (uint8_t i : kDwgR2007GroupOrder) {
            crc = step(crc, bytes[at + i]);
        }
    }
    const std::size_t tail = bytes.size() - at;
    for (std::size_t i = 0; i < tail; ++i) {
        crc = step(crc, bytes[at + kDwgR2007TailOrder[tail][i]]);
    }
    return crc;
}

}  // namespace

uint64_t DwgR2007NormalCrc(std::span<const uint8_t> bytes, uint64_t seed) {
    return ~InFileOrder(bytes, seed, [](uint64_t crc, uint8_t byte) {
        return kNormalTable[(byte ^ (crc >> 56)) & 0xFF] ^ (crc << 8);
    });
}

uint64_t DwgR2007MirroredCrc(std::span<const uint8_t> bytes, uint64_t seed) {
    uint64_t crc = seed;
    const std::size_t groups = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < groups; at += 8) {
        uint64_t word = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            word |= uint64_t{bytes[at + kDwgR2007GroupOrder[k]]} << (8 * k);
        }
        crc ^= word;
        uint64_t next = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            next ^= kMirroredSlices[7 - k][(crc >> (8 * k)) & 0xFF];
        }
        crc = next;
    }
    return InFileOrder(bytes.subspan(groups), crc, [](uint64_t value, uint8_t byte) {
        return kMirroredTable[(value ^ byte) & 0xFF] ^ (value >> 8);
    });
}

uint64_t DwgR2007CrcSeed1(uint64_t seed, uint64_t length) {
    seed = (seed + length) * 0x343FD + 0x269EC3;
    seed |= seed * (uint64_t{0x343FD} << 32) + (uint64_t{0x269EC3} << 32);
    return ~seed;
}

uint64_t DwgR2007CrcSeed2(uint64_t seed, uint64_t length) {
    seed = (seed + length) * 0x343FD + 0x269EC3;
    seed = seed * ((uint64_t{1} << 32) + 0x343FD) + (length + 0x269EC3);
    return ~seed;
}

}  // namespace draftsrc
