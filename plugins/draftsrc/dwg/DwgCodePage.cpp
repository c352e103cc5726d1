#include "plugins/draftsrc/dwg/DwgCodePage.h"

#include <array>

#include "plugins/draftsrc/model/CadCodePage.h"

namespace draftsrc {

int DwgCodePageNumber(uint16_t index) {
    // By index: 0 UTF-8, 1 US-ASCII (a subset of the default), 2-10 ISO 8859-1
    // to -9, then the DOS, Macintosh and Windows code pages as drawings number
    // them; 43 (UTF-16) has no 8-bit texts.
    static constexpr std::array<int, 45> kByIndex = {
        kCadCodePageUtf8,
        kCadCodePageDefault,
        28591,
        28592,
        28593,
        28594,
        28595,
        28596,
        28597,
        28598,
        28599,
        437,
        850,
        852,
        855,
        857,
        860,
        861,
        863,
        864,
        865,
        869,
        932,
        10000,
        950,
        949,
        1361,
        866,
        1250,
        1251,
        1252,
        936,
        1253,
        1254,
        1255,
        1256,
        1257,
        874,
        932,
        936,
        949,
        950,
        1361,
        kCadCodePageDefault,
        1258,
    };
    return index < kByIndex.size() ? kByIndex[index] : kCadCodePageDefault;
}

}  // namespace draftsrc
