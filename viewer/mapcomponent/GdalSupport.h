#pragma once

namespace mapcomponent {

// Registers the GDAL drivers once per process.
void registerGdalDrivers();

// Keeps GDAL's error messages about hostile files off the console while in scope.
class QuietGdalErrors {
  public:
    QuietGdalErrors();
    ~QuietGdalErrors();
    QuietGdalErrors(const QuietGdalErrors&) = delete;
    QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;
};

}  // namespace mapcomponent
