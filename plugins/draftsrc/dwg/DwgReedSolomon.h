#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    std::array<uint8_t, 255> exp_{};
    std::array<int, 256> log_{};
};

// The data bytes of `blockCount` coded blocks of `coded`, each block checked
// and repaired: interleaved (block b's i-th byte at i * blockCount + b) or
// one block after another. False when `coded` is shorter than the blocks or
// a block cannot be repaired.
bool DwgReedSolomonDecode(const DwgReedSolomon& code, std::span<const uint8_t> coded,
                          std::size_t blockCount, bool interleaved, std::vector<uint8_t>& data);

}  // namespace draftsrc
