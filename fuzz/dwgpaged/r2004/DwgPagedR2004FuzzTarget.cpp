// libFuzzer entry for the section layer of an R2004-family drawing (R2004, R2010, R2013, R2018):
// encrypted file header, section page map, section map and LZ77 pages.

#include <cstddef>
#include <cstdint>

#include "fuzz/dwgpaged/DwgPagedFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::ReadPagedDrawing(data, size, draftsrc::DwgRelease::R2004);
    return 0;
}
