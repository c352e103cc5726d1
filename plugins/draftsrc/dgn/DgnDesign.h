#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "plugins/draftsrc/model/CadCodePage.h"
#include "plugins/draftsrc/model/CadGeometry.h"

namespace draftsrc {

// What the design's control block says about its coordinates: stored
// integers are units of resolution from the global origin, records are in
// master units.
struct DgnDesign {
    bool threeDimensional = false;
    double scale = 1;  // units of resolution per master unit
    CadPoint3 origin;  // global origin in units of resolution
    // Texts are 8-bit in the code page of the system that wrote them; the
    // file does not name it.
    int codePage = kCadCodePageDefault;

    double X(double stored) const { return (stored - origin.x) / scale; }
    double Y(double stored) const { return (stored - origin.y) / scale; }
    double Z(double stored) const { return (stored - origin.z) / scale; }
    double Length(double stored) const { return stored / scale; }
    std::string Utf8(std::string_view text) const { return CadTextToUtf8(text, codePage); }
};

}  // namespace draftsrc
