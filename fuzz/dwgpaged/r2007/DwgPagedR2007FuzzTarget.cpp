// libFuzzer entry for the section layer of an R2007 drawing: Reed-Solomon coded file header,
// page map, section map and pages, and their own compression.

#include <cstddef>
#include <cstdint>

#include "fuzz/dwgpaged/DwgPagedFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::ReadPagedDrawing(data, size, draftsrc::DwgRelease::R2007);
    return 0;
}
