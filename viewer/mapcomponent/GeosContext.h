#pragma once

#include <geos_c.h>

namespace mapcomponent {

// The GEOS context of the user-interface thread, made on first use and finished at exit.
// Its messages are dropped: a failed predicate answers 2 and the caller decides.
GEOSContextHandle_t geosContext();

}  // namespace mapcomponent
