/*
 * Registers GDAL's drivers at most once per process via std::call_once, and swaps in a quiet error
 * handler for one scope.
 */
#include "viewer/mapcomponent/GdalSupport.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace mapcomponent {

void registerGdalDrivers() {
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

QuietGdalErrors::QuietGdalErrors() {
    CPLPushErrorHandler(CPLQuietErrorHandler);
}

QuietGdalErrors::~QuietGdalErrors() {
    CPLPopErrorHandler();
}

}  // namespace mapcomponent
