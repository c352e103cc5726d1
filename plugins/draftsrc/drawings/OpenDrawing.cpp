#include "plugins/draftsrc/drawings/OpenDrawing.h"

#include <string_view>

#include "plugins/draftsrc/dgn/DgnReader.h"
#include "plugins/draftsrc/dwg/DwgReader.h"
#include "plugins/draftsrc/dxf/DxfReader.h"
#include "plugins/draftsrc/model/CadDimensionBlocks.h"

namespace draftsrc {

namespace {

std::unique_ptr<CadDrawing> ReadWithLibrary(const DrawingReaders& readers, const std::string& path,
                                            int32_t sourceKind, const CadReadOptions& options,
                                            std::string& reason) {
    if (!readers.readLibrary) {
        reason = "no reader for this kind of drawing";
        return nullptr;
    }
    return readers.readLibrary(path, sourceKind, options, reason);
}

std::unique_ptr<CadDrawing> ReadWith(const DrawingReaders::Reader& reader, const std::string& path,
                                     const CadReadOptions& options, std::string& reason) {
    std::unique_ptr<CadDrawing> drawing = reader ? reader(path, options) : nullptr;
    if (!drawing) {
        reason = "cannot open the file";
    }
    return drawing;
}

std::unique_ptr<CadDrawing> ChooseReader(const std::string& path, const DrawingReaders& readers,
                                         const CadReadOptions& options, std::string& reason) {
    if (path.size() < 4) {
        return ReadWithLibrary(readers, path, kCadSourceByContent, options, reason);
    }
    const std::string_view extension = std::string_view(path).substr(path.size() - 3);
    if (extension == "dxf" || extension == "DXF") {
        return ReadWith(readers.readDxf, path, options, reason);
    }
    if (extension == "dgn" || extension == "DGN") {
        return ReadWith(readers.readDgn, path, options, reason);
    }
    if (extension == "dwg" || extension == "DWG") {
        return ReadWithLibrary(readers, path, kCadSourceDwg, options, reason);
    }
    if (readers.isDgnFile && readers.isDgnFile(path)) {
        return ReadWith(readers.readDgn, path, options, reason);
    }
    return ReadWithLibrary(readers, path, kCadSourceByContent, options, reason);
}

}  // namespace

const DrawingReaders& StandardDrawingReaders() {
    static const DrawingReaders readers = [] {
        DrawingReaders standard;
        standard.readDxf = [](const std::string& path, const CadReadOptions& options) {
            return ReadDxfDrawing(path, options);
        };
        standard.readDgn = [](const std::string& path, const CadReadOptions& options) {
            return ReadDgnDrawing(path, options);
        };
        standard.isDgnFile = [](const std::string& path) { return IsDgnFile(path); };
        standard.readLibrary = [](const std::string& path, int32_t sourceKind,
                                  const CadReadOptions& options, std::string& error) {
            return ReadDwgDrawing(path, sourceKind, error, options);
        };
        return standard;
    }();
    return readers;
}

std::unique_ptr<CadDrawing> OpenDrawing(const std::string& path, const DrawingReaders& readers,
                                        std::string* error, const CadReadOptions& options) {
    std::string reason;
    std::unique_ptr<CadDrawing> drawing = ChooseReader(path, readers, options, reason);
    if (drawing && drawing->readWhole) {
        DrawDimensionsWithoutBlocks(*drawing);
    }
    if (!drawing && error != nullptr) {
        *error = path + ": " + reason;
    }
    return drawing;
}

}  // namespace draftsrc
