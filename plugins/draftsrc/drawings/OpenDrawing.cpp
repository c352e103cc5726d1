#include "plugins/draftsrc/drawings/OpenDrawing.h"

#include <string_view>

#include "plugins/draftsrc/dgn/DgnReader.h"
#include "plugins/draftsrc/dxf/DxfReader.h"

namespace draftsrc {

namespace {

std::unique_ptr<CadDrawing> ReadWithLibrary(const DrawingReaders& readers, const std::string& path,
                                            int32_t sourceKind) {
    return readers.readLibrary ? readers.readLibrary(path, sourceKind) : nullptr;
}

}  // namespace

const DrawingReaders& StandardDrawingReaders() {
    static const DrawingReaders readers = [] {
        DrawingReaders standard;
        standard.readDxf = [](const std::string& path) { return ReadDxfDrawing(path); };
        standard.readDgn = [](const std::string& path) { return ReadDgnDrawing(path); };
        standard.isDgnFile = [](const std::string& path) { return IsDgnFile(path); };
        return standard;
    }();
    return readers;
}

std::unique_ptr<CadDrawing> OpenDrawing(const std::string& path, const DrawingReaders& readers) {
    if (path.size() < 4) {
        return ReadWithLibrary(readers, path, kCadSourceByContent);
    }
    const std::string_view extension = std::string_view(path).substr(path.size() - 3);
    if (extension == "dxf" || extension == "DXF") {
        return readers.readDxf ? readers.readDxf(path) : nullptr;
    }
    if (extension == "dgn" || extension == "DGN") {
        return readers.readDgn ? readers.readDgn(path) : nullptr;
    }
    if (extension == "dwg" || extension == "DWG") {
        return ReadWithLibrary(readers, path, kCadSourceDwg);
    }
    if (readers.isDgnFile && readers.isDgnFile(path)) {
        return readers.readDgn ? readers.readDgn(path) : nullptr;
    }
    return ReadWithLibrary(readers, path, kCadSourceByContent);
}

}  // namespace draftsrc
