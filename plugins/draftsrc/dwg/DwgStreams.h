#pragma once

#include <cstdint>
#include <span>

#include "plugins/draftsrc/dwg/DwgBitReader.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

inline bool DwgAtLeast(DwgRelease release, DwgRelease first) {
    return static_cast<int>(release) >= static_cast<int>(first);
}

// From R2007 the texts of a section or object sit in a string stream at the
// end of its data, found backwards from `endBit`; false when there is none
// (or it cannot lie where it claims to).
bool LocateStringStream(const DwgBitReader& data, uint64_t endBit, DwgBitReader& strings);

// The data of the header variables or class section, after its sentinel:
// the bit stream, and the string stream for the releases that have one.
struct DwgSectionStreams {
    DwgBitReader data;
    DwgBitReader strings;
    bool separateStrings = false;

    DwgBitReader& Texts() { return separateStrings ? strings : data; }
};

// False when the size it declares does not fit.
bool OpenDwgSectionStreams(std::span<const uint8_t> afterSentinel, const DwgSections& sections,
                           DwgSectionStreams& streams);

}  // namespace draftsrc
