#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

bool ReadDwgPagedSections(std::span<const uint8_t> file, DwgRelease release, DwgSections& sections,
                          std::string& reason) {
    (void)file;
    sections.release = release;
    reason = "paged drawings are not read yet";
    return false;
}

}  // namespace draftsrc
