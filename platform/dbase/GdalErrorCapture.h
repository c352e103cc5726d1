// Collects the errors GDAL reports on this thread while an object of this class
// lives, instead of letting them reach GDAL's default handler.
#pragma once

#include <string>

namespace tractview::dbase {

class GdalErrorCapture {
  public:
    GdalErrorCapture();
    ~GdalErrorCapture();
    GdalErrorCapture(const GdalErrorCapture&) = delete;
    GdalErrorCapture& operator=(const GdalErrorCapture&) = delete;

    bool failed() const { return failed_; }
    // The first failure reported, else the first warning, else empty.
    const std::string& message() const { return failed_ ? failure_ : warning_; }
    // message(), or `fallback` when GDAL gave none.
    std::string messageOr(const std::string& fallback) const;

  private:
    static void handle(int errorClass, int number, const char* text);

    bool failed_ = false;
    std::string failure_;
    std::string warning_;
};

}  // namespace tractview::dbase
