/*
 * Trims blank characters from both ends and asks OGR to read the rest as user input under its
 * limitations flag, with GDAL's messages silenced; text that is all blank returns false at once.
 */
#include "platform/gisfiles/CoordinateSystemText.h"

#include <cpl_error.h>
#include <ogr_spatialref.h>

namespace tractview::gisfiles {

bool namesCoordinateSystem(const std::string& text) {
    const char* const blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return false;
    }
    // find_last_not_of cannot fail here, because at least one non-blank character exists.
    const std::string trimmed = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    OGRSpatialReference system;
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool named =
        system.SetFromUserInput(
            trimmed.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS) == OGRERR_NONE;
    CPLPopErrorHandler();
    return named;
}

}  // namespace tractview::gisfiles
