// libFuzzer entry for the DXF reading path: reads the input as a drawing,
// by default and whole, touches everything each drawing holds, then serves
// it through the feature tables as a user's drawing is, so that a bad record
// shows wherever it does.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "fuzz/cad/CadDrawingTouch.h"
#include "fuzz/cad/CadTablesWalk.h"
#include "plugins/draftsrc/dxf/DxfReader.h"

namespace {

using namespace draftsrc;

void ReadAndServe(const uint8_t* data, std::size_t size, const CadReadOptions& options) {
    auto drawing = ReadDxfDrawingFromMemory(data, size, options);
    fuzz::TouchDrawing(*drawing);
    fuzz::WalkCadTables(std::move(drawing), "drawing.dxf");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ReadAndServe(data, size, CadReadOptions{false});
    ReadAndServe(data, size, CadReadOptions{true});
    return 0;
}
