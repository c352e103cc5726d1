#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "plugins/draftsrc/dwg/DwgCrc32.h"

namespace {

using draftsrc::DwgCrc32;

std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(DwgCrc32, MatchesTheCheckValueAndContinuesFromASeed) {
    EXPECT_EQ(DwgCrc32(Bytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(DwgCrc32(Bytes("")), 0u);
    // Summing in two parts gives the sum of the whole.
    EXPECT_EQ(DwgCrc32(Bytes("56789"), DwgCrc32(Bytes("1234"))), 0xCBF43926u);
}

}  // namespace
