#include <gtest/gtest.h>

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

TEST(DwgReedSolomon, DecodesInterleavedAndSequentialBlocks) {
    const auto& code = DwgReedSolomon::DataPages();
    std::vector<uint8_t> coded(3 * DwgReedSolomon::kBlockSize, 0);
    std::vector<uint8_t> data;
    // One damaged byte in each block, at the place each layout puts it.
    coded[1] = coded[3 * 100 + 2] = coded[3 * 254] = 0x77;
    ASSERT_TRUE(DwgReedSolomonDecode(code, coded, 3, true, data));
    EXPECT_EQ(data, std::vector<uint8_t>(3 * code.DataSize(), 0));
    ASSERT_TRUE(DwgReedSolomonDecode(code, coded, 3, false, data));
    EXPECT_EQ(data, std::vector<uint8_t>(3 * code.DataSize(), 0));
    EXPECT_FALSE(DwgReedSolomonDecode(code, coded, 4, true, data));  // shorter than four blocks
}

}  // namespace
}  // namespace draftsrc
