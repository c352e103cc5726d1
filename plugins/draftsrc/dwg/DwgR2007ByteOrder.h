#pragma once

#include <array>
#include <cstdint>

namespace draftsrc {

// The order in which the bytes of each 8-byte group, and of the 1 to 7 bytes
// left at the end, enter the R2007 checksum and 64-bit CRCs.
inline constexpr std::array<uint8_t, 8> kDwgR2007GroupOrder = {6, 7, 4, 5, 2, 3, 0, 1};
inline constexpr std::array<std::array<uint8_t, 7>, 8> kDwgR2007TailOrder = {{
    {},
    {0},
    {0, 1},
    {0, 1, 2},
    {2, 3, 0, 1},
    {2, 3, 0, 1, 4},
    {2, 3, 0, 1, 4, 5},
    {2, 3, 0, 1, 4, 5, 6},
}};

}  // namespace draftsrc
