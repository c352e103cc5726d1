#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "plugins/draftsrc/dwg/DwgSections.h"

namespace fuzz {

// Reads the input as a paged drawing of `release`, all its object pages
// too, and touches every byte of the sections it hands back; a section outside its storage, or a failure
// without a reason, stops the run.
inline void ReadPagedDrawing(const uint8_t* data, std::size_t size, draftsrc::DwgRelease release) {
    draftsrc::DwgSections sections;
    std::string reason;
    if (!draftsrc::ReadDwgPagedSections(std::span(data, size), release, sections, reason)) {
        if (reason.empty()) {
            __builtin_trap();
        }
        return;
    }
    // The object pages are read as a drawing asks for them; here all of them.
    if (!sections.LoadObjects(0, sections.objects.size()) &&
        sections.objectPages->Failure().empty()) {
        __builtin_trap();
    }
    std::size_t sum = sections.maintenanceVersion + sections.codePage;
    for (auto part : {sections.header, sections.classes, sections.handles, sections.objects}) {
        for (uint8_t byte : part) {
            sum += byte;
        }
    }
    volatile std::size_t keep = sum;  // the reads must not be optimised away
    (void)keep;
}

}  // namespace fuzz
