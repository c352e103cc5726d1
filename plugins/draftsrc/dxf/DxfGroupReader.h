#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "plugins/draftsrc/dxf/DxfByteSource.h"

namespace draftsrc {

enum class DxfEncoding { kAscii, kBinaryOneByteCodes, kBinaryTwoByteCodes };

// How a binary file stores the value of a group code. Booleans take one
// byte and binary chunks a length byte and their bytes, as files of release
// 2000 and later write them.
enum class DxfBinaryValue { kString, kReal, kInt16, kInt32, kInt64, kBoolean, kChunk, kNone };
DxfBinaryValue BinaryValueOf(int code);

// Reads DXF groups: a code, then its value. In ASCII files the value stays in
// the file until one of the value calls reads its line; in binary files the
// code call reads the value at once and the value calls only convert it.
class DxfGroupReader {
  public:
    static constexpr std::size_t kValueCapacity = 300;

    // Detects the encoding and leaves the source at the first group.
    explicit DxfGroupReader(DxfByteSource& source);

    DxfEncoding Encoding() const { return encoding_; }

    // The next group code; 999 comments are passed over.
    int16_t ReadCode();
    std::string_view ReadString();
    double ReadReal();
    int16_t ReadInt16();
    int32_t ReadInt32();
    void SkipValue();

    bool AtEnd() const { return atEnd_; }
    // Bytes left in the file: a bound for counts read from it.
    uint64_t RemainingBytes() const { return source_.Remaining(); }

    struct Mark {
        uint64_t offset = 0;
        bool atEnd = false;
    };
    Mark Remember() const { return {source_.Tell(), atEnd_}; }
    void Restore(const Mark& mark);

  private:
    void ReadLine();
    void PassLineEnd();
    int16_t ReadBinaryGroup();
    bool ReadBinaryValue(int code);
    bool ReadBinaryString();
    bool ReadBinaryNumber(std::size_t bytes);
    int16_t EndOfInput();

    DxfByteSource& source_;
    DxfEncoding encoding_ = DxfEncoding::kAscii;
    char value_[kValueCapacity + 1] = {};
    std::size_t length_ = 0;
    bool atEnd_ = false;
    bool lineEndLearnt_ = false;
    int charactersAfterReturn_ = 0;  // 1 for CR LF, 2 for CR CR LF
};

// The standard decimal conversions: leading blanks skipped, trailing text
// ignored, 0 when nothing converts.
int32_t ParseDxfInteger(const char* text);
double ParseDxfReal(const char* text, std::size_t length);

}  // namespace draftsrc
