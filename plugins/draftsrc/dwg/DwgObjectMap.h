#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

// Where each object lies: handle to offset into the object data, in the
// order the map lists them.
struct DwgObjectMap {
    std::unordered_map<uint64_t, uint64_t> offsets;
    std::vector<uint64_t> handles;
};

// Reads the object map; false, with the reason, when a block of it does not
// hold (a size beyond the section, a checksum that does not match).
bool ReadDwgObjectMap(const DwgSections& sections, DwgObjectMap& map, std::string& reason);

// The classes' DXF names by class number (object types from 500 on).
bool ReadDwgClasses(const DwgSections& sections, std::unordered_map<int32_t, std::string>& classes,
                    std::string& reason);

}  // namespace draftsrc
