#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

// Where each object lies: its handle and its offset into the object data,
// sorted by handle, each handle once (the last place the map gives it).
struct DwgObjectMap {
    struct Entry {
        uint64_t handle = 0;
        uint64_t offset = 0;
    };
    std::vector<Entry> entries;
    // Entry indices by handle less the first handle (kNoEntry in the gaps),
    // for the usual map whose handles leave few gaps; empty for a sparse one.
    static constexpr uint32_t kNoEntry = UINT32_MAX;
    std::vector<uint32_t> byHandle;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    // The index of the handle's entry, or npos.
    std::size_t Find(uint64_t handle) const;
};

// Reads the object map; false, with the reason, when a block of it does not
// hold (a size beyond the section, a checksum that does not match).
bool ReadDwgObjectMap(const DwgSections& sections, DwgObjectMap& map, std::string& reason);

// The classes' DXF names by class number (object types from 500 on).
bool ReadDwgClasses(const DwgSections& sections, std::unordered_map<int32_t, std::string>& classes,
                    std::string& reason);

}  // namespace draftsrc
