#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/draftsrc/dwg/DwgCrc32.h"
#include "plugins/draftsrc/dwg/DwgPagedChecksum.h"
#include "plugins/draftsrc/dwg/DwgReedSolomon.h"

namespace draftsrc {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DwgCrc32, MatchesTheCheckValueAndContinuesFromASeed) {
    EXPECT_EQ(DwgCrc32(Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(DwgCrc32(Bytes("")), 0u);
    EXPECT_EQ(DwgCrc32(Bytes("56789"), DwgCrc32(Bytes("1234"))), 0xCBF43926u);
}

// The sums are reduced once per chunk; over several chunks of 0xFF bytes they
// must still equal the sums taken exactly.
TEST(DwgPageChecksum, EqualsTheExactSumsOverManyChunks) {
    const std::vector<uint8_t> bytes(3 * 0x15B0 + 17, 0xFF);
    uint64_t sum1 = 0x1234;
    uint64_t sum2 = 0x5678;
    for (uint8_t byte : bytes) {
        sum1 += byte;
        sum2 += sum1;
    }
    const uint32_t expected = static_cast<uint32_t>((sum2 % 0xFFF1) << 16 | (sum1 % 0xFFF1));
    EXPECT_EQ(DwgPageChecksum(0x5678'1234, bytes), expected);
    EXPECT_EQ(DwgPageChecksum(0, Bytes("\x01\x02")), 0x0004'0003u);
}

// The zero block is a code word of every linear code, so damage laid on it
// must be repaired back to zeros: up to (255 - k) / 2 bytes anywhere. More
// damage is refused, or (as any decoder may) taken for a nearer code word,
// but never reported as the original repaired.
TEST(DwgReedSolomon, RepairsUpToItsCapacityAndNeverClaimsMore) {
    struct Case {
        const DwgReedSolomon& code;
        std::size_t damaged;
        bool repaired;
    };
    const Case cases[] = {
        {DwgReedSolomon::SystemPages(), 1, true},  {DwgReedSolomon::SystemPages(), 8, true},
        {DwgReedSolomon::SystemPages(), 9, false}, {DwgReedSolomon::DataPages(), 1, true},
        {DwgReedSolomon::DataPages(), 2, true},    {DwgReedSolomon::DataPages(), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k=" << c.code.DataSize() << " damaged=" << c.damaged);
        std::array<uint8_t, DwgReedSolomon::kBlockSize> block{};
        for (std::size_t i = 0; i < c.damaged; ++i) {
            block[(i * 37 + 5) % block.size()] =
                static_cast<uint8_t>(0x5A + i * 13);  // data and parity bytes
        }
        const bool accepted = c.code.Repair(block);
        const bool zeros = block == std::array<uint8_t, DwgReedSolomon::kBlockSize>{};
        if (c.repaired) {
            EXPECT_TRUE(accepted && zeros);
        } else {
            EXPECT_FALSE(accepted && zeros);
        }
    }
}

TEST(DwgReedSolomon, DecodesInterleavedBlocks) {
    const auto& code = DwgReedSolomon::DataPages();
    std::vector<uint8_t> coded(3 * DwgReedSolomon::kBlockSize, 0);
    std::vector<uint8_t> data;
    // Two damaged bytes in each block: more than one block can repair, so
    // each must be read from its own interleaved places.
    for (std::size_t at : {0, 3, 1, 3 * 200 + 1, 3 * 100 + 2, 3 * 254 + 2}) {
        coded[at] = 0x77;
    }
    ASSERT_TRUE(DwgReedSolomonDecode(code, coded, 3, data));
    EXPECT_EQ(data, std::vector<uint8_t>(3 * code.DataSize(), 0));
    coded[6] = 0x77;  // a third in the first block: refused, or never the zeros
    const bool accepted = DwgReedSolomonDecode(code, coded, 3, data);
    EXPECT_FALSE(accepted && data == std::vector<uint8_t>(3 * code.DataSize(), 0));
    EXPECT_FALSE(DwgReedSolomonDecode(code, coded, 4, data));  // shorter than four blocks
}

// Coded pages are judged by the checksum the file keeps: data that holds as
// stored is taken without decoding (so damage in parity bytes alone, even
// beyond repair, does not refuse a page), damaged data is repaired first,
// and the checksum decides after a repair as well.
TEST(DwgReedSolomon, DecodesCheckedByTheFileChecksum) {
    const auto& code = DwgReedSolomon::DataPages();
    constexpr std::size_t kBlocks = 3;
    const std::vector<uint8_t> zeros(kBlocks * code.DataSize(), 0);
    auto isZeros = [&](std::span<const uint8_t> data) { return std::ranges::equal(data, zeros); };
    auto never = [](std::span<const uint8_t>) { return false; };
    struct Case {
        const char* what;
        std::vector<std::size_t> damaged;  // places in the interleaved blocks
        bool checksumHolds;                // whether the zeros hold when they come
        DwgCodedPage expected;
    };
    // Byte i of block b lies at i * kBlocks + b; data bytes first, parity from 251.
    const std::size_t parity = code.DataSize() * kBlocks;
    const Case cases[] = {
        {"clean", {}, true, DwgCodedPage::kHolds},
        {"repairable data damage", {0, kBlocks * 7 + 1}, true, DwgCodedPage::kHolds},
        {"parity damage beyond repair",
         {parity, parity + kBlocks, parity + 2 * kBlocks},
         true,
         DwgCodedPage::kHolds},
        {"data damage beyond repair",
         {0, kBlocks, 2 * kBlocks},
         true,
         DwgCodedPage::kTooMuchDamage},
        {"a checksum that never holds", {}, false, DwgCodedPage::kChecksumFails},
        {"a repair the checksum refuses", {kBlocks * 9}, false, DwgCodedPage::kChecksumFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> coded(kBlocks * DwgReedSolomon::kBlockSize, 0);
        for (std::size_t at : c.damaged) {
            coded[at] = 0x6B;
        }
        std::vector<uint8_t> data;
        const DwgCodedPage result =
            c.checksumHolds ? DwgReedSolomonDecodeChecked(code, coded, kBlocks, data, isZeros)
                            : DwgReedSolomonDecodeChecked(code, coded, kBlocks, data, never);
        // Three damaged bytes in one block may also be taken for another code
        // word, which the checksum then refuses; never for the zeros.
        if (c.expected == DwgCodedPage::kTooMuchDamage) {
            EXPECT_NE(result, DwgCodedPage::kHolds);
        } else {
            EXPECT_EQ(result, c.expected);
        }
        if (result == DwgCodedPage::kHolds) {
            EXPECT_EQ(data, zeros);
        }
    }
    std::vector<uint8_t> data;
    EXPECT_EQ(
        DwgReedSolomonDecodeChecked(code, std::vector<uint8_t>(2 * 255), kBlocks, data, isZeros),
        DwgCodedPage::kTooMuchDamage);  // shorter than its blocks
}

}  // namespace
}  // namespace draftsrc
