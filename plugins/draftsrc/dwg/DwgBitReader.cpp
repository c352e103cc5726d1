#include "plugins/draftsrc/dwg/DwgBitReader.h"

#include <algorithm>
#include <bit>

namespace draftsrc {

namespace {

bool AtLeast(DwgRelease release, DwgRelease first) {
    return static_cast<int>(release) >= static_cast<int>(first);
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Texts may count a trailing zero; it ends the text.
std::string_view UpToZero(std::string_view text) {
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text : text.substr(0, zero);
}

// Byte i of a run of bytes starting `shift` bits into `from`. Past a
// shifted run's last byte one more byte is read, which the reader's limit
// keeps within its span when the run is within the limit.
uint8_t ShiftedByte(const uint8_t* from, int shift, std::size_t i) {
    return shift == 0 ? from[i]
                      : static_cast<uint8_t>(from[i] << shift | from[i + 1] >> (8 - shift));
}

}  // namespace

uint64_t DwgHandleRef::Resolve(uint64_t reference) const {
    switch (code) {
        case 0x6:
            return reference + 1;
        case 0x8:
            return reference - 1;
        case 0xA:
            return reference + value;
        case 0xC:
            return reference - value;
        default:
            return value;
    }
}

void DwgBitReader::Seek(uint64_t bit) {
    if (bit > end_) {
        failed_ = true;
        position_ = end_;
        return;
    }
    position_ = bit;
}

void DwgBitReader::SetEnd(uint64_t bit) {
    end_ = std::min<uint64_t>(bit, uint64_t{bytes_.size()} * 8);
    if (position_ > end_) {
        position_ = end_;
        failed_ = true;
    }
}

// Near the end of the span the window holds fewer than eight bytes, the
// missing ones read as zeros; a read past the limit fails.
uint64_t DwgBitReader::BitsNearEnd(int count) {
    if (failed_ || BitsLeft() < static_cast<uint64_t>(count)) {
        failed_ = true;
        position_ = end_;
        return 0;
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t first = static_cast<std::size_t>(position_ >> 3);
    uint64_t window = 0;
    for (std::size_t i = first; i < bytes_.size() && i < first + 8; ++i) {
        window |= uint64_t{bytes_[i]} << (56 - 8 * (i - first));
    }
    return TakeBits(window, count);
}

// Raw values are stored least significant byte first.
int16_t DwgBitReader::RawShort() {
    return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(Bits(16))));
}

int32_t DwgBitReader::RawLong() {
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(Bits(32))));
}

double DwgBitReader::RawDouble() {
    const uint64_t low = __builtin_bswap32(static_cast<uint32_t>(Bits(32)));
    const uint64_t high = __builtin_bswap32(static_cast<uint32_t>(Bits(32)));
    return failed_ ? 0.0 : std::bit_cast<double>(high << 32 | low);
}

int16_t DwgBitReader::BitShort() {
    switch (BitPair()) {
        case 0:
            return RawShort();
        case 1:
            return RawChar();
        case 2:
            return 0;
        default:
            return 256;
    }
}

int32_t DwgBitReader::BitLong() {
    switch (BitPair()) {
        case 0:
            return RawLong();
        case 1:
            return RawChar();
        default:
            return 0;
    }
}

// The drawings give the byte count in three bits, not in the 1-to-3-bit
// form the format document describes.
uint64_t DwgBitReader::BitLongLong() {
    const int length = static_cast<int>(Bits(3));
    uint64_t value = 0;
    for (int i = 0; i < length; ++i) {
        value |= static_cast<uint64_t>(RawChar()) << (8 * i);
    }
    return value;
}

double DwgBitReader::BitDouble() {
    switch (BitPair()) {
        case 0:
            return RawDouble();
        case 1:
            return 1.0;
        case 2:
            return 0.0;
        default:
            failed_ = true;  // the unused code
            return 0.0;
    }
}

// The stored bytes replace the fallback's low four bytes, or its low six
// (bytes 4 and 5 stored first).
double DwgBitReader::DefaultDouble(double fallback) {
    uint64_t value = std::bit_cast<uint64_t>(fallback);
    switch (BitPair()) {
        case 0:
            return fallback;
        case 1:
            value = (value & ~uint64_t{0xFFFFFFFF}) | static_cast<uint32_t>(RawLong());
            break;
        case 2: {
            const uint64_t middle = static_cast<uint16_t>(RawShort());
            value = (value & ~uint64_t{0xFFFFFFFFFFFF}) | middle << 32 |
                    static_cast<uint32_t>(RawLong());
            break;
        }
        default:
            return RawDouble();
    }
    return failed_ ? 0.0 : std::bit_cast<double>(value);
}

int64_t DwgBitReader::LongModularChar(bool isUnsigned) {
    uint64_t value = 0;
    for (int shift = 0; shift < 63; shift += 7) {
        // Mostly byte-aligned (the object map is): then a byte as it is.
        uint8_t byte = 0;
        if ((position_ & 7) == 0 && !failed_ && BitsLeft() >= 8) {
            byte = bytes_[position_ >> 3];
            position_ += 8;
        } else {
            byte = RawChar();
        }
        if ((byte & 0x80) == 0) {
            if (!isUnsigned && (byte & 0x40) != 0) {
                value |= static_cast<uint64_t>(byte & 0x3F) << shift;
                return -static_cast<int64_t>(value);
            }
            value |= static_cast<uint64_t>(byte) << shift;
            return static_cast<int64_t>(value);
        }
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (failed_) {
            return 0;
        }
    }
    failed_ = true;
    return 0;
}

uint32_t DwgBitReader::ModularShort() {
    uint32_t value = 0;
    for (int shift = 0; shift < 30; shift += 15) {
        const uint16_t unit = static_cast<uint16_t>(RawShort());
        value |= static_cast<uint32_t>(unit & 0x7FFF) << shift;
        if ((unit & 0x8000) == 0) {
            return value;
        }
    }
    failed_ = true;  // more than two units: beyond any object size
    return 0;
}

CadPoint3 DwgBitReader::Extrusion() {
    if (AtLeast(release_, DwgRelease::R2000) && Bit() == 1) {
        return {0, 0, 1};
    }
    return BitDouble3();
}

double DwgBitReader::Thickness() {
    if (AtLeast(release_, DwgRelease::R2000) && Bit() == 1) {
        return 0.0;
    }
    return BitDouble();
}

int32_t DwgBitReader::ObjectType() {
    if (!AtLeast(release_, DwgRelease::R2010)) {
        return static_cast<uint16_t>(BitShort());
    }
    switch (BitPair()) {
        case 0:
            return RawChar();
        case 1:
            return RawChar() + 0x1F0;
        default:
            return static_cast<uint16_t>(RawShort());
    }
}

DwgHandleRef DwgBitReader::Handle() {
    DwgHandleRef ref;
    const uint8_t head = RawChar();
    ref.code = head >> 4;
    const int count = head & 0x0F;
    if (count <= 7) {
        ref.value = Bits(8 * count);  // most significant byte first
        return ref;
    }
    for (int i = 0; i < count; ++i) {
        ref.value = ref.value << 8 | RawChar();
    }
    return ref;
}

int16_t DwgBitReader::EntityColour(bool& hasBookHandle) {
    hasBookHandle = false;
    const int16_t number = BitShort();
    if (!AtLeast(release_, DwgRelease::R2004)) {
        return number;
    }
    const uint16_t flags = static_cast<uint16_t>(number) & 0xE000;
    if ((flags & 0x8000) != 0) {
        BitLong();  // the RGB value
    }
    if ((flags & 0x2000) != 0) {
        BitLong();  // the transparency
    }
    hasBookHandle = (flags & 0x4000) != 0;
    return static_cast<int16_t>(number & 0x1FF);
}

int16_t DwgBitReader::TableColour() {
    int16_t index = BitShort();
    if (!AtLeast(release_, DwgRelease::R2004)) {
        return index;
    }
    // The index is left at 0; a colour given by index has 0xC3 in the top
    // byte of the value and the index in the low byte.
    const uint32_t value = static_cast<uint32_t>(BitLong());
    if (value >> 24 == 0xC3) {
        index = static_cast<int16_t>(value & 0xFF);
    }
    const uint8_t names = RawChar();
    if ((names & 1) != 0) {
        Text();
    }
    if ((names & 2) != 0) {
        Text();
    }
    return index;
}

std::string DwgBitReader::Text() {
    return AtLeast(release_, DwgRelease::R2007) ? UnicodeText() : CodePageText();
}

void DwgBitReader::SkipText() {
    const uint64_t unitBits = AtLeast(release_, DwgRelease::R2007) ? 16 : 8;
    const uint16_t length = static_cast<uint16_t>(BitShort());
    if (failed_ || uint64_t{length} * unitBits > BitsLeft()) {
        failed_ = true;
        return;
    }
    Seek(position_ + uint64_t{length} * unitBits);
}

std::string DwgBitReader::CodePageText() {
    const uint16_t length = static_cast<uint16_t>(BitShort());
    if (failed_ || uint64_t{length} * 8 > BitsLeft()) {
        failed_ = true;
        return {};
    }
    // The bytes at once, shifted into place when the text starts inside a byte.
    std::string raw(length, '\0');
    const uint8_t* from = bytes_.data() + (position_ >> 3);
    const int shift = static_cast<int>(position_ & 7);
    for (uint16_t i = 0; i < length; ++i) {
        raw[i] = static_cast<char>(ShiftedByte(from, shift, i));
    }
    position_ += uint64_t{length} * 8;
    const std::string_view text = UpToZero(raw);
    // Plain ASCII, as names mostly are, reads alike in every code page.
    if (text.size() == raw.size() &&
        std::all_of(raw.begin(), raw.end(), [](char c) { return (c & 0x80) == 0; })) {
        return raw;
    }
    return CadTextToUtf8(text, codePage_);
}

std::string DwgBitReader::UnicodeText() {
    const uint16_t length = static_cast<uint16_t>(BitShort());
    if (failed_ || uint64_t{length} * 16 > BitsLeft()) {
        failed_ = true;
        return {};
    }
    // The units at once, shifted into place when the text starts inside a
    // byte; a zero unit ends the text, not what it takes of the stream.
    const uint8_t* from = bytes_.data() + (position_ >> 3);
    const int shift = static_cast<int>(position_ & 7);
    position_ += uint64_t{length} * 16;
    std::string out;
    out.reserve(length);
    uint32_t pendingHigh = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto unit = static_cast<uint16_t>(ShiftedByte(from, shift, 2 * i) |
                                                ShiftedByte(from, shift, 2 * i + 1) << 8);
        if (unit == 0) {
            break;
        }
        if (unit >= 0xD800 && unit < 0xDC00) {
            pendingHigh = unit;
            continue;
        }
        if (unit >= 0xDC00 && unit < 0xE000 && pendingHigh != 0) {
            AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
        } else {
            AppendUtf8(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
        pendingHigh = 0;
    }
    return out;
}

}  // namespace draftsrc
