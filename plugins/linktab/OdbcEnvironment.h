// The one ODBC environment handle of the process. It is made by the first
// table that needs it and freed when the library is unloaded.
#pragma once

#include <sql.h>

// The shared environment, made on first use; null when SQLAllocEnv fails
// (the next call tries again).
SQLHENV SharedOdbcEnvironment();
