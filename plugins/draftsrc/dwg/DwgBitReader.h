#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/model/CadCodePage.h"
#include "plugins/draftsrc/model/CadGeometry.h"

namespace draftsrc {

// A handle reference as stored: its code and the handle or offset it holds.
struct DwgHandleRef {
    uint8_t code = 0;
    uint64_t value = 0;

    // The handle referred to; the relative codes count from `reference`,
    // the handle of the object being read.
    uint64_t Resolve(uint64_t reference) const;
};

// Reads the bit-coded values of a drawing's sections. Bits are taken from
// the most significant end of each byte; values wider than a byte are
// least significant byte first. A read past the end (or the limit set)
// sets the failure flag and gives zeros, never touching memory outside the
// span.
class DwgBitReader {
  public:
    DwgBitReader() = default;
    // `codePage`: the Windows code page of the drawing's 8-bit texts.
    DwgBitReader(std::span<const uint8_t> bytes, DwgRelease release,
                 int codePage = kCadCodePageDefault)
        : bytes_(bytes), release_(release), codePage_(codePage), end_(uint64_t{bytes.size()} * 8) {}

    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    DwgRelease Release() const { return release_; }
    uint64_t Position() const { return position_; }
    uint64_t End() const { return end_; }
    uint64_t BitsLeft() const { return position_ < end_ ? end_ - position_ : 0; }
    // Moves to a bit position; one beyond the limit fails.
    void Seek(uint64_t bit);
    // Reads stop at `bit` (never beyond the bytes).
    void SetEnd(uint64_t bit);
    void AlignToByte() { Seek((position_ + 7) / 8 * 8); }

    // B, BB.
    int Bit() { return static_cast<int>(Bits(1)); }
    uint8_t BitPair() { return static_cast<uint8_t>(Bits(2)); }
    // Raw values at the current bit position: RC, RS, RL, RD.
    uint8_t RawChar() { return static_cast<uint8_t>(Bits(8)); }
    int16_t RawShort();
    int32_t RawLong();
    double RawDouble();
    // BS, BL, BLL, BD, DD.
    int16_t BitShort();
    int32_t BitLong();
    uint64_t BitLongLong();
    double BitDouble();
    double DefaultDouble(double fallback);
    CadPoint3 BitDouble3() { return {BitDouble(), BitDouble(), BitDouble()}; }
    CadPoint2 RawDouble2() { return {RawDouble(), RawDouble()}; }
    // MC (signed unless `isUnsigned`), MS. An MC of one byte at a byte
    // boundary, as most of the object map's are, takes no call.
    int64_t ModularChar(bool isUnsigned = false) {
        if ((position_ & 7) == 0 && !failed_ && BitsLeft() >= 8) {
            const uint8_t byte = bytes_[position_ >> 3];
            if ((byte & 0x80) == 0) {
                position_ += 8;
                return !isUnsigned && (byte & 0x40) != 0 ? -static_cast<int64_t>(byte & 0x3F)
                                                         : byte;
            }
        }
        return LongModularChar(isUnsigned);
    }
    uint32_t ModularShort();
    // BE and BT: the one-bit shortcuts exist from R2000 on.
    CadPoint3 Extrusion();
    double Thickness();
    // OT: a bit short before R2010.
    int32_t ObjectType();
    // H.
    DwgHandleRef Handle();
    // A colour index: BS before R2004, the entity form (ENC) from R2004 or
    // the table form (CMC) for table records.
    int16_t EntityColour(bool& hasBookHandle);
    int16_t TableColour();
    // T, TU: a text in the drawing's code page before R2007, UTF-16 from
    // R2007; either way UTF-8 here.
    std::string Text();
    // Moves past a text that is not wanted, as Text() would.
    void SkipText();
    std::string CodePageText();
    std::string UnicodeText();

  private:
    // The next `count` bits (at most 57), most significant first: one load
    // of the eight bytes that hold them, away from the end of the span.
    uint64_t Bits(int count) {
        const uint64_t first = position_ >> 3;
        if (failed_ || BitsLeft() < static_cast<uint64_t>(count) || count == 0 ||
            bytes_.size() - first < 8) {
            return BitsNearEnd(count);
        }
        uint64_t window;
        std::memcpy(&window, bytes_.data() + first, 8);
        if constexpr (std::endian::native == std::endian::little) {
            window = __builtin_bswap64(window);
        }
        return TakeBits(window, count);
    }
    uint64_t TakeBits(uint64_t window, int count) {
        const int offset = static_cast<int>(position_ & 7);
        position_ += static_cast<uint64_t>(count);
        return window << offset >> (64 - count);
    }
    uint64_t BitsNearEnd(int count);
    int64_t LongModularChar(bool isUnsigned);

    std::span<const uint8_t> bytes_;
    DwgRelease release_ = DwgRelease::R2000;
    int codePage_ = kCadCodePageDefault;
    uint64_t position_ = 0;
    uint64_t end_ = 0;
    bool failed_ = false;
};

// A count read from an object, never more items than the bits left in
// `reader` could hold at `bitsEach` bits an item (and never negative).
inline int32_t DwgBoundedCount(int64_t count, const DwgBitReader& reader, uint64_t bitsEach) {
    if (count <= 0) {
        return 0;
    }
    return static_cast<int32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(count), reader.BitsLeft() / bitsEach));
}

// Appends `value` while `list` holds fewer than `most`: values an object
// claims beyond what a reader keeps are read and dropped.
template <class T>
void DwgKeepUpTo(std::vector<T>& list, const T& value, std::size_t most) {
    if (list.size() < most) {
        list.push_back(value);
    }
}

}  // namespace draftsrc
