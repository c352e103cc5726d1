#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSectionPages.h"

namespace draftsrc {

// The sections a drawing is read from, in the order both paged families
// hand them back.
inline constexpr std::array<std::string_view, 4> kDwgPagedSectionNames = {
    "AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"};

// The sections of kDwgPagedSectionNames, their maps checked, in the same
// order; their pages are read as they are loaded.
using DwgAssembledSections = std::array<DwgSectionPages, kDwgPagedSectionNames.size()>;

// Bounds on sizes read from the maps, well above what drawings use (pages
// of 0x7400 to 0x11000 bytes), so that a damaged size cannot make a large
// allocation. The data of one page:
inline constexpr uint32_t kDwgMaxPageData = 0x40000;
// Pages of zeros a section may leave out beyond those it stores:
inline constexpr uint64_t kDwgMaxOmittedPages = 4;

}  // namespace draftsrc
