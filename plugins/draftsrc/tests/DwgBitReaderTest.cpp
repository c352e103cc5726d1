#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgBitReader.h"
#include "plugins/draftsrc/dwg/DwgCrc16.h"

namespace draftsrc {
namespace {

// Bytes from a string of '0' and '1' (blanks ignored), padded with zeros.
std::vector<uint8_t> FromBits(const std::string& bits) {
    std::vector<uint8_t> bytes;
    int count = 0;
    for (const char c : bits) {
        if (c != '0' && c != '1') {
            continue;
        }
        if (count % 8 == 0) {
            bytes.push_back(0);
        }
        if (c == '1') {
            bytes.back() |= static_cast<uint8_t>(0x80 >> (count % 8));
        }
        ++count;
    }
    return bytes;
}

TEST(DwgBitReader, CompressedNumbersOfTheFormatDocument) {
    const std::vector<uint8_t> shorts = FromBits("0000000001000000011011010000111110");
    DwgBitReader s(shorts, DwgRelease::R2000);
    EXPECT_EQ(s.BitShort(), 257);
    EXPECT_EQ(s.BitShort(), 0);
    EXPECT_EQ(s.BitShort(), 256);
    EXPECT_EQ(s.BitShort(), 15);
    EXPECT_EQ(s.BitShort(), 0);
    EXPECT_FALSE(s.Failed());

    const std::vector<uint8_t> longs = FromBits("000000000100000001000000000000000010010000111110");
    DwgBitReader l(longs, DwgRelease::R2000);
    EXPECT_EQ(l.BitLong(), 257);
    EXPECT_EQ(l.BitLong(), 0);
    EXPECT_EQ(l.BitLong(), 15);
    EXPECT_EQ(l.BitLong(), 0);
    EXPECT_FALSE(l.Failed());

    const std::vector<uint8_t> negativeShort = FromBits("00 11111111 11111111");
    EXPECT_EQ(DwgBitReader(negativeShort, DwgRelease::R2000).BitShort(), -1);
}

TEST(DwgBitReader, ModularNumbers) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool isUnsigned;
        int64_t value;
    };
    const Case cases[] = {
        {{0x82, 0x24}, false, 4610},
        {{0xE9, 0x97, 0xE6, 0x35}, false, 112823273},
        {{0x85, 0x4B}, false, -1413},
        {{0x85, 0x4B}, true, 5 + (0x4B << 7)},  // the object map's handle deltas have no sign
    };
    for (const Case& c : cases) {
        DwgBitReader reader(c.bytes, DwgRelease::R2000);
        EXPECT_EQ(reader.ModularChar(c.isUnsigned), c.value);
        EXPECT_FALSE(reader.Failed());
    }
    const std::vector<uint8_t> modularShort = {0x31, 0xF4, 0x8D, 0x00};
    EXPECT_EQ(DwgBitReader(modularShort, DwgRelease::R2000).ModularShort(), 4650033u);
}

TEST(DwgBitReader, HandlesAndRelativeReferences) {
    const std::vector<uint8_t> bytes = {0x52, 0x05, 0xE7};
    DwgBitReader reader(bytes, DwgRelease::R2000);
    const DwgHandleRef ref = reader.Handle();
    EXPECT_EQ(ref.code, 5);
    EXPECT_EQ(ref.value, 0x5E7u);
    EXPECT_EQ(ref.Resolve(0x10), 0x5E7u);
    EXPECT_EQ((DwgHandleRef{0x6, 0}.Resolve(0x10)), 0x11u);
    EXPECT_EQ((DwgHandleRef{0x8, 0}.Resolve(0x10)), 0xFu);
    EXPECT_EQ((DwgHandleRef{0xA, 3}.Resolve(0x10)), 0x13u);
    EXPECT_EQ((DwgHandleRef{0xC, 3}.Resolve(0x10)), 0xDu);
}

// Raw values are read from wherever the cursor is, not from a byte boundary.
TEST(DwgBitReader, RawValuesOffAByteBoundary) {
    // One bit, then the raw short 0x1234 (34 12), then a default double
    // patched in its first four bytes.
    std::string bits =
        "1"
        "00110100"
        "00010010"
        "01"
        "00000001"
        "00000000"
        "00000000"
        "00000000";
    const std::vector<uint8_t> bytes = FromBits(bits);
    DwgBitReader reader(bytes, DwgRelease::R2000);
    EXPECT_EQ(reader.Bit(), 1);
    EXPECT_EQ(reader.RawShort(), 0x1234);
    double fallback = 0;
    const double value = reader.DefaultDouble(fallback);
    uint64_t pattern;
    std::memcpy(&pattern, &value, 8);
    EXPECT_EQ(pattern, 1u);
    EXPECT_FALSE(reader.Failed());
}

TEST(DwgBitReader, ReadsPastTheEndFailAndGiveZeros) {
    const std::vector<uint8_t> bytes = {0xFF};
    DwgBitReader reader(bytes, DwgRelease::R2000);
    EXPECT_EQ(reader.RawLong(), 0);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.RawDouble(), 0.0);
    EXPECT_EQ(reader.Text(), "");

    // A text longer than what is left is refused without reading it.
    const std::vector<uint8_t> text = FromBits("00 11111111 11111111 01000001");
    DwgBitReader texts(text, DwgRelease::R2000);
    EXPECT_EQ(texts.Text(), "");
    EXPECT_TRUE(texts.Failed());

    // A limit below the bytes is a limit too.
    DwgBitReader limited(bytes, DwgRelease::R2000);
    limited.SetEnd(4);
    EXPECT_EQ(limited.RawChar(), 0);
    EXPECT_TRUE(limited.Failed());
}

TEST(DwgBitReader, TextsBecomeUtf8) {
    // Before R2007: a byte count and code-page bytes, a counted zero ending it.
    const std::vector<uint8_t> eightBit =
        FromBits("01 00000100 01000001 11101001 10000000 00000000");
    EXPECT_EQ(DwgBitReader(eightBit, DwgRelease::R2000).Text(), "A\xC3\xA9\xE2\x82\xAC");
    // From R2007: UTF-16 units, a surrogate pair included.
    const std::vector<uint8_t> wide =
        FromBits("01 00000011 01000001 00000000 00111101 11011000 00000000 11011110");
    EXPECT_EQ(DwgBitReader(wide, DwgRelease::R2007).Text(), "A\xF0\x9F\x98\x80");
}

// A text is read the same on a byte boundary and inside a byte, up to the
// last byte of its span, and skipping it leaves the reader where reading it
// does: past all it takes, a zero unit ending it early or not.
TEST(DwgBitReader, TextsReadAndSkipAlikeAtAnyBitPosition) {
    struct Case {
        const char* what;
        const char* bits;  // the span, exactly
        DwgRelease release;
        int bitsBefore;  // single bits read before the text
        const char* text;
        uint64_t after;  // the position after it
    };
    const Case cases[] = {
        {"code-page text inside a byte", "01 00000010 01000001 01000010", DwgRelease::R2000, 0,
         "AB", 26},
        {"code-page text on a byte boundary", "000000 01 00000010 01000001 01000010",
         DwgRelease::R2000, 6, "AB", 32},
        {"UTF-16 inside a byte", "1 01 00000001 01000001 00000000", DwgRelease::R2007, 1, "A", 27},
        {"UTF-16 on a byte boundary", "000000 01 00000001 01000001 00000000", DwgRelease::R2007, 6,
         "A", 32},
        {"UTF-16 ended early by a zero unit",
         "01 00000011 01000001 00000000 00000000 00000000 01000010 00000000", DwgRelease::R2007, 0,
         "A", 10 + 3 * 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = FromBits(c.bits);
        DwgBitReader read(bytes, c.release);
        DwgBitReader skip(bytes, c.release);
        for (int i = 0; i < c.bitsBefore; ++i) {
            read.Bit();
            skip.Bit();
        }
        EXPECT_EQ(read.Text(), c.text);
        skip.SkipText();
        EXPECT_FALSE(read.Failed());
        EXPECT_FALSE(skip.Failed());
        EXPECT_EQ(read.Position(), c.after);
        EXPECT_EQ(skip.Position(), c.after);
    }
}

// The file header of the format document's R14 sample, up to its checksum.
TEST(DwgCrc16, FileHeaderOfTheFormatDocument) {
    const std::vector<uint8_t> header = {
        0x41, 0x43, 0x31, 0x30, 0x31, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3F,
        0x0C, 0x00, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x58, 0x00,
        0x00, 0x00, 0xED, 0x01, 0x00, 0x00, 0x01, 0x45, 0x02, 0x00, 0x00, 0x26, 0x00, 0x00,
        0x00, 0x02, 0x27, 0x0B, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x03, 0x77, 0x0B, 0x00,
        0x00, 0x35, 0x00, 0x00, 0x00, 0x04, 0x3B, 0x0C, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
    // Five locators: the checksum is XOR-ed with 0x3CC4.
    EXPECT_EQ(DwgCrc16(0, header) ^ 0x3CC4, 0x5C2D);
}

}  // namespace
}  // namespace draftsrc
