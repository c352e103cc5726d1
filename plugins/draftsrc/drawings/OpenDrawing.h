#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/draftsrc/model/CadDrawing.h"

namespace draftsrc {

// The readers a drawing can come from. A reader that is not there reads
// nothing: its drawing is null and its signature test answers false.
struct DrawingReaders {
    using Reader =
        std::function<std::unique_ptr<CadDrawing>(const std::string& path, const CadReadOptions&)>;
    Reader readDxf;
    Reader readDgn;
    std::function<bool(const std::string& path)> isDgnFile;
    // The DWG reader, with the source kind the drawing is to carry; a null
    // drawing comes with the reason in `error`.
    std::function<std::unique_ptr<CadDrawing>(const std::string& path, int32_t sourceKind,
                                              const CadReadOptions& options, std::string& error)>
        readLibrary;
    // Called once before the first drawing is opened.
    std::function<void()> initialiseLibrary;
};

// The readers built into this plug-in.
const DrawingReaders& StandardDrawingReaders();

// Chooses the reader by the last three characters of the path, in exact case:
// "dxf"/"DXF" the DXF reader, "dgn"/"DGN" the DGN reader, "dwg"/"DWG" the
// DWG reader; anything else is tried as a DGN file by its content and then
// given to the DWG reader. A null drawing sets `error` (when given) to the
// path and the reason.
std::unique_ptr<CadDrawing> OpenDrawing(const std::string& path,
                                        const DrawingReaders& readers = StandardDrawingReaders(),
                                        std::string* error = nullptr,
                                        const CadReadOptions& options = {});

}  // namespace draftsrc
