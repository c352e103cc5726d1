#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSectionPages.h"

namespace draftsrc {

// The releases a DWG file can declare in its first six bytes.
enum class DwgRelease { R13, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// The release named by a file's first six bytes ("AC1015" ...), or none for
// a release this reader does not read (older ones included) or a file that is
// not a drawing.
inline std::optional<DwgRelease> DwgReleaseFromMagic(std::span<const uint8_t> file) {
    static constexpr struct {
        const char* magic;
        DwgRelease release;
    } kReleases[] = {
        {"AC1012", DwgRelease::R13},   {"AC1014", DwgRelease::R14},   {"AC1015", DwgRelease::R2000},
        {"AC1018", DwgRelease::R2004}, {"AC1021", DwgRelease::R2007}, {"AC1024", DwgRelease::R2010},
        {"AC1027", DwgRelease::R2013}, {"AC1032", DwgRelease::R2018},
    };
    if (file.size() < 6) {
        return std::nullopt;
    }
    for (const auto& known : kReleases) {
        if (std::memcmp(file.data(), known.magic, 6) == 0) {
            return known.release;
        }
    }
    return std::nullopt;
}

// The parts of a DWG file a drawing is read from, each as plain bytes
// whatever the release stores them as: slices of the file image for the
// linear releases (R13 to R2000), decompressed and assembled pages for the
// paged ones (R2004 and later). Object map offsets count from the start of
// `objects`, which for the linear releases is the whole file. The paged
// releases' object data is read page by page as LoadObjects asks for it.
struct DwgSections {
    DwgRelease release = DwgRelease::R2000;
    uint8_t maintenanceVersion = 0;    // file header byte 0x0B
    uint16_t codePage = 0;             // file header's code page number (offset 0x13)
    std::span<const uint8_t> header;   // header variables, from their start sentinel
    std::span<const uint8_t> classes;  // classes, from their start sentinel
    std::span<const uint8_t> handles;  // the object map
    std::span<const uint8_t> objects;  // object data
    // The sections read whole that the spans point into, when they are not
    // the file's own bytes. Moving the struct keeps the spans valid.
    std::vector<DwgSectionPages> wholeSections;
    // The pages `objects` points into, for the paged releases.
    std::unique_ptr<DwgSectionPages> objectPages;

    // Makes `size` bytes of `objects` from `offset` on hold the file's data;
    // false when a page they lie in does not hold (objectPages says why).
    bool LoadObjects(uint64_t offset, uint64_t size) const {
        return objectPages == nullptr || objectPages->Load(offset, size);
    }
};

// Assembles the sections of a paged file (R2004, R2007, R2010, R2013,
// R2018) from its file image, which must outlive `sections` (the object
// pages are read from it as they are loaded). False, with `reason` saying what does not
// hold (a checksum, a page map, a size), when the file is damaged; nothing
// is ever read or written outside the image or the sizes the maps declare.
bool ReadDwgPagedSections(std::span<const uint8_t> file, DwgRelease release, DwgSections& sections,
                          std::string& reason);

// The same for the linear releases (R13, R14, R2000): the section locators
// of the file header, checked against the file's size and its checksum.
bool ReadDwgLocatorSections(std::span<const uint8_t> file, DwgRelease release,
                            DwgSections& sections, std::string& reason);

}  // namespace draftsrc
