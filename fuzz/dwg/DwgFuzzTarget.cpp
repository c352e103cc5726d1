// libFuzzer entry for the DWG reading path, shared by the release families
// (each with its own seeds): reads the input as a drawing and serves it
// through the feature tables as a user's drawing is, so that a bad record
// shows wherever it does.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz/cad/CadTablesWalk.h"
#include "plugins/draftsrc/dwg/DwgReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string error;
    auto drawing =
        draftsrc::ReadDwgDrawingFromMemory(data, size, draftsrc::kCadSourceDwg, error);
    if (drawing == nullptr) {
        if (error.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    draftsrc::fuzz::WalkCadTables(std::move(drawing), "drawing.dwg");
    return 0;
}
