/*
 * Owns one GEOS reentrant context for the process. It is created by GEOS_init_r on the first
 * geosContext() call, with notice and error messages sent to a handler that drops them.
 */
#include "viewer/mapcomponent/GeosContext.h"

namespace mapcomponent {

namespace {

void ignoreGeosMessage(const char*, void*) {}

class GeosContext {
  public:
    GeosContext() : handle_(GEOS_init_r()) {
        GEOSContext_setNoticeMessageHandler_r(handle_, ignoreGeosMessage, nullptr);
        GEOSContext_setErrorMessageHandler_r(handle_, ignoreGeosMessage, nullptr);
    }
    ~GeosContext() { GEOS_finish_r(handle_); }
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GEOSContextHandle_t get() const { return handle_; }

  private:
    GEOSContextHandle_t handle_;
};

}  // namespace

GEOSContextHandle_t geosContext() {
    // A function-local static is built once, on first call, and GEOS_finish_r runs when statics
    // are destroyed after main returns.
    static GeosContext context;
    return context.get();
}

}  // namespace mapcomponent
