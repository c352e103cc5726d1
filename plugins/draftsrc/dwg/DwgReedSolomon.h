#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace draftsrc {

// A Reed-Solomon (255, k) code over GF(256), as the R2007 file stores its
// pages with: each 255-byte block is k data bytes followed by 255 - k
// parity bytes, the code's roots being alpha^1 ... alpha^(255 - k).
class DwgReedSolomon {
  public:
    static constexpr std::size_t kBlockSize = 255;

    // The codes of system pages (k = 239) and of data pages (k = 251).
    static const DwgReedSolomon& SystemPages();
    static const DwgReedSolomon& DataPages();

    DwgReedSolomon(std::size_t dataSize, unsigned primitivePolynomial);

    std::size_t DataSize() const { return dataSize_; }

    // Checks one block and repairs up to (255 - k) / 2 damaged bytes in
    // place; false when the block holds more damage than that.
    bool Repair(std::span<uint8_t, kBlockSize> block) const;

  private:
    uint8_t Multiply(uint8_t a, uint8_t b) const;
    uint8_t Divide(uint8_t a, uint8_t b) const;
    uint8_t Power(int exponent) const { return exp_[((exponent % 255) + 255) % 255]; }
    bool Syndromes(std::span<const uint8_t, kBlockSize> block,
                   std::vector<uint8_t>& syndromes) const;

    std::size_t dataSize_;
    std::array<uint8_t, 2 * 255> exp_{};  // twice over, so that a sum of two logs needs no modulo
    std::array<int, 256> log_{};
};

// The data bytes of `blockCount` interleaved coded blocks of `coded` (block
// b's i-th byte at i * blockCount + b), each block checked and repaired.
// False when `coded` is shorter than the blocks or a block cannot be
// repaired.
bool DwgReedSolomonDecode(const DwgReedSolomon& code, std::span<const uint8_t> coded,
                          std::size_t blockCount, std::vector<uint8_t>& data);

enum class DwgCodedPage { kHolds, kTooMuchDamage, kChecksumFails };

// The same, judged by `holds` (the checksum the file keeps of the data).
// The data bytes are judged as stored first; only when they do not hold is
// each block checked and repaired and the result judged again. The checksum
// decides either way, and a clean page, nearly every page, costs no
// decoding.
DwgCodedPage DwgReedSolomonDecodeChecked(
    const DwgReedSolomon& code, std::span<const uint8_t> coded, std::size_t blockCount,
    std::vector<uint8_t>& data, const std::function<bool(std::span<const uint8_t>)>& holds);

}  // namespace draftsrc
