#include "plugins/draftsrc/dwg/DwgPagedSections.h"

#include "plugins/draftsrc/dwg/DwgPagedBytes.h"
#include "plugins/draftsrc/dwg/DwgPagedR2004.h"
#include "plugins/draftsrc/dwg/DwgR2007Sections.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {

namespace {

constexpr std::size_t kMaintenanceVersionAt = 0x0B;
constexpr std::size_t kCodePageAt = 0x13;

}  // namespace

bool ReadDwgPagedSections(std::span<const uint8_t> file, DwgRelease release, DwgSections& sections,
                          std::string& reason) {
    sections = DwgSections{};
    sections.release = release;
    const DwgPagedBytes bytes{file};
    if (!bytes.Holds(0, kCodePageAt + 2)) {
        reason = "the file is shorter than its header";
        return false;
    }
    sections.maintenanceVersion = file[kMaintenanceVersionAt];
    sections.codePage = bytes.U16(kCodePageAt);

    DwgAssembledSections assembled;
    bool read = false;
    switch (release) {
        case DwgRelease::R2004:
        case DwgRelease::R2010:
        case DwgRelease::R2013:
        case DwgRelease::R2018:
            read = ReadDwgR2004Sections(file, assembled, reason);
            break;
        case DwgRelease::R2007:
            read = ReadDwgR2007Sections(file, assembled, reason);
            break;
        default:
            reason = "the release is not a paged one";
            break;
    }
    if (!read) {
        return false;
    }
    // The header, classes and object map are read whole; the objects as
    // the drawing's reader reaches them.
    sections.wholeSections.reserve(assembled.size() - 1);
    for (std::size_t i = 0; i + 1 < assembled.size(); ++i) {
        if (!assembled[i].LoadAll()) {
            reason = assembled[i].Failure();
            return false;
        }
        sections.wholeSections.push_back(std::move(assembled[i]));
    }
    sections.header = sections.wholeSections[0].Bytes();
    sections.classes = sections.wholeSections[1].Bytes();
    sections.handles = sections.wholeSections[2].Bytes();
    sections.objectPages = std::make_unique<DwgSectionPages>(std::move(assembled[3]));
    sections.objects = sections.objectPages->Bytes();
    return true;
}

}  // namespace draftsrc
