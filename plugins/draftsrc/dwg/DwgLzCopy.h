#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace draftsrc {

// The copies both DWG decompressors make, the bounds already checked.

// Between ranges that do not overlap, eight bytes a step: most runs are
// short, too short to be worth a call.
inline void DwgCopyBytes(uint8_t* to, const uint8_t* from, std::size_t count) {
    for (; count >= 8; count -= 8, to += 8, from += 8) {
        std::memcpy(to, from, 8);
    }
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

// `length` bytes from `distance` back (at least one, and no further back than
// the output goes). A reference closer than its length repeats what it
// writes: copied from a multiple of its distance back, doubled each step,
// every source is written already.
inline void DwgCopyBack(uint8_t* to, std::size_t distance, std::size_t length) {
    for (std::size_t step = distance; length > 0; step *= 2) {
        const std::size_t count = std::min(step, length);
        DwgCopyBytes(to, to - step, count);
        to += count;
        length -= count;
    }
}

}  // namespace draftsrc
