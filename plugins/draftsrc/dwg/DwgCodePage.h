#pragma once

#include <cstdint>

namespace draftsrc {

// The Windows code page number of the code page index a DWG file header
// (and its DWGCODEPAGE variable) stores; the default code page for an index
// that names none this reader knows.
int DwgCodePageNumber(uint16_t index);

}  // namespace draftsrc
