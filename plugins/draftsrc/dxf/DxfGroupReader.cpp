/*
 * Reads DXF groups from a byte source in either ASCII or binary form. The constructor checks the
 * head of the file for the binary sentinel and picks the encoding, and the two bytes after it
 * decide the code width. Each group starts with ReadCode. In ASCII that reads the code line, and
 * the matching ReadString, ReadReal, ReadInt16, ReadInt32 or SkipValue then reads the value line.
 * In binary, ReadCode reads code and value together into value_, and those calls only decode the
 * buffer. Comment groups (999) are skipped in both forms.
 */
#include "plugins/draftsrc/dxf/DxfGroupReader.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace draftsrc {

namespace {

// Compared in full, terminating zero included, against the first bytes of the file.
constexpr unsigned char kBinarySentinel[22] = {'A', 'u', 't',  'o',  'C',  'A', 'D', ' ',
                                               'B', 'i', 'n',  'a',  'r',  'y', ' ', 'D',
                                               'X', 'F', '\r', '\n', 0x1A, 0};
constexpr int16_t kCommentCode = 999;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int16_t LittleEndian16(const unsigned char* bytes) {
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

// Skips blanks, takes one optional sign, then digits up to the first non-digit; no digits gives 0.
int32_t ParseDxfInteger(const char* text) {
    while (IsBlank(*text)) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Saturates like the C library's conversion, then keeps the low 32 bits.
    constexpr uint64_t kLimit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // The check before multiplying pins the magnitude at INT64_MAX. For example,
        // "99999999999999999999" saturates, and its low 32 bits are all ones, giving -1.
        magnitude = magnitude > (kLimit - 9) / 10 ? kLimit : magnitude * 10 + (*text - '0');
    }
    // Negation is done unsigned, so "-5" becomes 2^64 - 5, whose low 32 bits give -5.
    const uint64_t bits = negative ? 0 - magnitude : magnitude;
    return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

double ParseDxfReal(const char* text, std::size_t length) {
    const char* end = text + length;
    while (text < end && IsBlank(*text)) {
        ++text;
    }
    // from_chars rejects a leading '+', so it is skipped here. A parse failure gives 0.0, while
    // "1.5xyz" still gives 1.5.
    if (text < end && *text == '+') {
        ++text;
    }
    double value = 0;
    const auto result = std::from_chars(text, end, value);
    return result.ec == std::errc() ? value : 0.0;
}

DxfGroupReader::DxfGroupReader(DxfByteSource& source) : source_(source) {
    unsigned char head[24];
    if (source_.Read(head, sizeof head) < sizeof head) {
        return;  // too short to be anything: read on as ASCII from the end
    }
    if (std::memcmp(head, kBinarySentinel, sizeof kBinarySentinel) == 0) {
        // A zero byte pair right after the sentinel selects two-byte codes.
        encoding_ = head[22] == 0 && head[23] == 0 ? DxfEncoding::kBinaryTwoByteCodes
                                                   : DxfEncoding::kBinaryOneByteCodes;
        // Only the sentinel is skipped; the two probed bytes belong to the first group.
        source_.Seek(sizeof kBinarySentinel);
    } else {
        source_.Seek(0);
    }
}

void DxfGroupReader::Restore(const Mark& mark) {
    source_.Seek(mark.offset);
    atEnd_ = mark.atEnd;
}

void DxfGroupReader::ReadLine() {
    int ending;
    length_ = source_.ReadLineInto(value_, kValueCapacity, ending);
    // A negative ending means the input ran out.
    if (ending < 0 && length_ <= 2) {
        // A last line of two characters or fewer is line-end debris.
        length_ = 0;
        atEnd_ = true;
    } else if (ending == '\r') {
        PassLineEnd();
    }
    // The terminator lets ParseDxfInteger and strnlen stop within the buffer.
    value_[length_] = '\0';
}

// After a carriage return: the first one in the file learns whether lines end
// with CR, CR LF or CR CR LF; later ones drop that many characters.
void DxfGroupReader::PassLineEnd() {
    if (lineEndLearnt_) {
        for (int i = 0; i < charactersAfterReturn_; ++i) {
            source_.Get();
        }
        return;
    }
    lineEndLearnt_ = true;
    int c = source_.Get();
    int count = 1;
    // A second CR here means the CR CR LF form.
    if (c == '\r') {
        c = source_.Get();
        count = 2;
    }
    // The count is learnt only when an LF follows; otherwise only the last character read is put
    // back, and later returns drop as many characters as charactersAfterReturn_ already holds.
    if (c == '\n') {
        charactersAfterReturn_ = count;
    } else if (c >= 0) {
        source_.Seek(source_.Tell() - 1);
    }
}

int16_t DxfGroupReader::ReadCode() {
    if (encoding_ != DxfEncoding::kAscii) {
        return ReadBinaryGroup();
    }
    for (;;) {
        ReadLine();
        // The parsed code is narrowed to 16 bits.
        const auto code = static_cast<int16_t>(ParseDxfInteger(value_));
        if (code != kCommentCode) {
            return code;
        }
        ReadLine();  // the comment
    }
}

std::string_view DxfGroupReader::ReadString() {
    if (encoding_ == DxfEncoding::kAscii) {
        ReadLine();
    }
    // In binary, ReadCode already filled value_; the view is valid only until the next read.
    return std::string_view(value_);
}

double DxfGroupReader::ReadReal() {
    if (encoding_ == DxfEncoding::kAscii) {
        ReadLine();
        return ParseDxfReal(value_, strnlen(value_, length_));
    }
    double value;
    // In binary, the first 8 bytes are taken as a double in host byte order.
    std::memcpy(&value, value_, sizeof value);
    return value;
}

int16_t DxfGroupReader::ReadInt16() {
    if (encoding_ == DxfEncoding::kAscii) {
        ReadLine();
        return static_cast<int16_t>(ParseDxfInteger(value_));
    }
    return LittleEndian16(reinterpret_cast<const unsigned char*>(value_));
}

int32_t DxfGroupReader::ReadInt32() {
    if (encoding_ == DxfEncoding::kAscii) {
        ReadLine();
        return ParseDxfInteger(value_);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(value_);
    return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (uint32_t{bytes[1]} << 8) |
                                (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24));
}

void DxfGroupReader::SkipValue() {
    // A binary value was already consumed by ReadCode, so there is nothing to skip.
    if (encoding_ == DxfEncoding::kAscii) {
        ReadLine();
    }
}

// A truncated binary file ends like an ASCII one: code 0, empty value, at end.
int16_t DxfGroupReader::EndOfInput() {
    atEnd_ = true;
    length_ = 0;
    value_[0] = '\0';
    return 0;
}

int16_t DxfGroupReader::ReadBinaryGroup() {
    for (;;) {
        int code;
        unsigned char bytes[2];
        if (encoding_ == DxfEncoding::kBinaryTwoByteCodes) {
            if (source_.Read(bytes, 2) < 2) {
                return EndOfInput();
            }
            code = LittleEndian16(bytes);
        } else {
            code = source_.Get();
            if (code < 0) {
                return EndOfInput();
            }
        }
        // In either code width, 255 is an escape.
        if (code == 255) {  // an escape: the real code follows in two bytes
            if (source_.Read(bytes, 2) < 2) {
                return EndOfInput();
            }
            code = LittleEndian16(bytes);
        }
        // A value cut short by the end of input marks the end, but the code read is still
        // returned.
        if (!ReadBinaryValue(code)) {
            atEnd_ = true;
            return static_cast<int16_t>(code);
        }
        // Comment groups are read with their value and then passed over.
        if (code != kCommentCode) {
            return static_cast<int16_t>(code);
        }
    }
}

DxfBinaryValue BinaryValueOf(int code) {
    // The ranges are tested cumulatively, so order matters: 60..79 reach the int16 test only
    // because the "code <= 59" test failed first, and 100..109 fall through every range to a
    // string.
    if (code < 10) {
        return DxfBinaryValue::kString;  // negative codes included
    }
    if (code <= 59 || (code >= 110 && code <= 149) || (code >= 180 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059)) {
        return DxfBinaryValue::kReal;
    }
    if (code <= 79 || (code >= 150 && code <= 159) || (code >= 170 && code <= 179) ||
        (code >= 240 && code <= 289) || (code >= 370 && code <= 389) ||
        (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070)) {
        return DxfBinaryValue::kInt16;
    }
    if (code <= 99 || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
        code == 1071) {
        return DxfBinaryValue::kInt32;
    }
    if (code >= 160 && code <= 169) {
        return DxfBinaryValue::kInt64;
    }
    if (code >= 290 && code <= 299) {
        return DxfBinaryValue::kBoolean;
    }
    if ((code >= 310 && code <= 319) || code == 1004) {
        return DxfBinaryValue::kChunk;
    }
    // Codes above 1071 not listed read no value at all.
    return code <= 1009 ? DxfBinaryValue::kString : DxfBinaryValue::kNone;
}

bool DxfGroupReader::ReadBinaryValue(int code) {
    switch (BinaryValueOf(code)) {
        case DxfBinaryValue::kString:
            return ReadBinaryString();
        case DxfBinaryValue::kReal:
        case DxfBinaryValue::kInt64:
            return ReadBinaryNumber(8);
        case DxfBinaryValue::kInt32:
            return ReadBinaryNumber(4);
        case DxfBinaryValue::kInt16:
            return ReadBinaryNumber(2);
        case DxfBinaryValue::kBoolean:
            return ReadBinaryNumber(1);
        case DxfBinaryValue::kChunk: {
            // A chunk holds at most 255 bytes, since its length is one byte.
            const int size = source_.Get();  // a length byte, then the bytes
            if (size < 0) {
                return false;
            }
            length_ = source_.Read(reinterpret_cast<unsigned char*>(value_),
                                   static_cast<std::size_t>(size));
            value_[length_] = '\0';
            // A short read is reported as failure, which ends the input.
            return length_ == static_cast<std::size_t>(size);
        }
        case DxfBinaryValue::kNone:
            // kNone reads nothing and reports success.
            break;
    }
    return true;
}

// Strings longer than the value buffer are cut; the rest is read and dropped.
bool DxfGroupReader::ReadBinaryString() {
    length_ = 0;
    for (;;) {
        const int c = source_.Get();
        // A zero byte ends the string successfully; end of input ends it with failure.
        if (c <= 0) {
            value_[length_] = '\0';
            return c == 0;
        }
        if (length_ < kValueCapacity) {
            value_[length_++] = static_cast<char>(c);
        }
    }
}

bool DxfGroupReader::ReadBinaryNumber(std::size_t bytes) {
    // Zeroing 8 bytes first leaves the unread high bytes of 2- and 4-byte values at zero, and
    // value_[8] keeps the buffer terminated.
    std::memset(value_, 0, 8);
    const std::size_t got = source_.Read(reinterpret_cast<unsigned char*>(value_), bytes);
    length_ = got;
    value_[8] = '\0';
    return got == bytes;
}

}  // namespace draftsrc
