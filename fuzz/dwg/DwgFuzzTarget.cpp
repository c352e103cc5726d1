// libFuzzer entry for the DWG reading path, shared by the release families
// (each with its own seeds): reads the input as a drawing, by default and
// whole, touches everything each drawing holds, then serves it through the
// feature tables as a user's drawing is, so that a bad record shows
// wherever it does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz/cad/CadDrawingTouch.h"
#include "fuzz/cad/CadTablesWalk.h"
#include "plugins/draftsrc/dwg/DwgReader.h"

namespace {

using namespace draftsrc;

void ReadAndServe(const uint8_t* data, std::size_t size, const CadReadOptions& options) {
    std::string error;
    auto drawing = ReadDwgDrawingFromMemory(data, size, kCadSourceDwg, error, options);
    if (drawing == nullptr) {
        if (error.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return;
    }
    fuzz::TouchDrawing(*drawing);
    fuzz::WalkCadTables(std::move(drawing), "drawing.dwg");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ReadAndServe(data, size, CadReadOptions{false});
    ReadAndServe(data, size, CadReadOptions{true});
    return 0;
}
