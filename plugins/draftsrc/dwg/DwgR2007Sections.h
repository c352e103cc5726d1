#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "plugins/draftsrc/dwg/DwgPagedSections.h"

namespace draftsrc {

// Assembles the sections of an R2007 file: the Reed-Solomon coded file
// header, page map and section map, and the coded, compressed data pages,
// every checksum checked (a data page's stored bytes when a read first
// reaches it, its decompressed data once it has been decompressed whole).
// False with `reason` when any does not hold.
bool ReadDwgR2007Sections(std::span<const uint8_t> file, DwgAssembledSections& sections,
                          std::string& reason);

}  // namespace draftsrc
