/*
 * Pushes a GDAL error handler when constructed and pops it when destroyed, so captures nest and
 * the newest one receives every report; handle() reaches that object through the handler's user
 * data.
 */
#include "platform/dbase/GdalErrorCapture.h"

#include <cpl_error.h>

namespace tractview::dbase {

GdalErrorCapture::GdalErrorCapture() {
    CPLPushErrorHandlerEx(
        [](CPLErr errorClass, CPLErrorNum number, const char* text) {
            handle(static_cast<int>(errorClass), number, text);
        },
        this);
}

GdalErrorCapture::~GdalErrorCapture() {
    CPLPopErrorHandler();
}

void GdalErrorCapture::handle(int errorClass, int, const char* text) {
    auto* self = static_cast<GdalErrorCapture*>(CPLGetErrorHandlerUserData());
    const std::string message = text != nullptr ? text : "";
    // Failures and fatal errors both mark the capture failed; only the first failure's text is
    // kept, even when that text is empty.
    if (errorClass >= CE_Failure) {
        if (!self->failed_) {
            self->failure_ = message;
        }
        self->failed_ = true;
    } else if (errorClass == CE_Warning && self->warning_.empty()) {
        self->warning_ = message;
    }
}

std::string GdalErrorCapture::messageOr(const std::string& fallback) const {
    return message().empty() ? fallback : message();
}

}  // namespace tractview::dbase
