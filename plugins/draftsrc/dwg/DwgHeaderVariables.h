#pragma once

#include <string>

#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/model/CadGeometry.h"

namespace draftsrc {

// The header variables a drawing is converted with.
struct DwgHeaderVariables {
    CadPoint3 extentMin;
    CadPoint3 extentMax;
};

// Reads the variables up to the model space extents; false, with the
// reason, when the section's sentinel, size or checksum does not hold.
bool ReadDwgHeaderVariables(const DwgSections& sections, DwgHeaderVariables& variables,
                            std::string& reason);

}  // namespace draftsrc
