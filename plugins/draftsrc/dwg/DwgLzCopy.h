#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace draftsrc {

// The copies both DWG decompressors make, the bounds already checked.

// Between ranges that do not overlap, eight bytes a step: most runs are
// short, too short to be worth a call. With `slack` bytes past both ranges
// that may be read and written over, the last step runs over them instead
// of going on byte by byte.
inline void DwgCopyBytes(uint8_t* to, const uint8_t* from, std::size_t count,
                         std::size_t slack = 0) {
    if (slack >= 7) {
        for (std::size_t at = 0; at < count; at += 8) {
            std::memcpy(to + at, from + at, 8);
        }
        return;
    }
    for (; count >= 8; count -= 8, to += 8, from += 8) {
        std::memcpy(to, from, 8);
    }
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

// `length` bytes from `distance` back (at least one, and no further back than
// the output goes), `slack` bytes past them free to be written over. A
// reference closer than its length repeats what it writes: copied from a
// multiple of its distance back, doubled each step, every source is written
// already. From eight bytes back on, eight bytes a step read only bytes
// written before.
inline void DwgCopyBack(uint8_t* to, std::size_t distance, std::size_t length,
                        std::size_t slack = 0) {
    if (distance >= 8) {
        DwgCopyBytes(to, to - distance, length, slack);
        return;
    }
    for (std::size_t step = distance; length > 0; step *= 2) {
        const std::size_t count = std::min(step, length);
        DwgCopyBytes(to, to - step, count);
        to += count;
        length -= count;
    }
}

}  // namespace draftsrc
