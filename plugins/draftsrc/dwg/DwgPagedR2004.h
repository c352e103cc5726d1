#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "plugins/draftsrc/dwg/DwgPagedSections.h"

namespace draftsrc {

// Assembles the sections of an R2004, R2010, R2013 or R2018 file: the
// encrypted file header, the section page map, the section map and the data
// pages, every checksum checked. False with `reason` when any does not hold.
bool ReadDwgR2004Sections(std::span<const uint8_t> file, DwgAssembledSections& sections,
                          std::string& reason);

}  // namespace draftsrc
