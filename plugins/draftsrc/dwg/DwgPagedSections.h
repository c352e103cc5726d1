#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace draftsrc {

// The sections a drawing is read from, in the order both paged families
// hand them back.
inline constexpr std::array<std::string_view, 4> kDwgPagedSectionNames = {
    "AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"};

// The sections of kDwgPagedSectionNames, assembled, in the same order.
using DwgAssembledSections = std::array<std::vector<uint8_t>, kDwgPagedSectionNames.size()>;

// Bounds on sizes read from the maps, far above what drawings use, so that a
// damaged size cannot make a large allocation. The data of one page:
inline constexpr uint32_t kDwgMaxPageData = 0x100000;
// Pages of zeros a section may leave out beyond those it stores:
inline constexpr uint64_t kDwgMaxOmittedPages = 64;

}  // namespace draftsrc
