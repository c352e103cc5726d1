// Layers whose ShapePath names a data source of the registered plug-ins rather than a
// folder of files: a folder of drawings after a bracketed prefix ("[CADLine]plans") or a
// spatial database server ("Kova80:host=... dbname=... user=..."). They are read through
// the map's own data connection, so what tvproject checks is what the viewer shows.
#pragma once

#include <memory>
#include <string>

#include "platform/gisfiles/LayerFiles.h"
#include "tools/tvproject/LayerDrawing.h"
#include "tools/tvproject/ProjectFolder.h"

namespace mapcomponent {
class FeatureStore;
}

namespace tractview::tvproject {

// The bracketed prefixes of drawing layers, each with the name add-layer's --features
// takes.
struct DrawingFeatures {
    const char* name;    // "lines"
    const char* prefix;  // "[CADLine]"
};
inline constexpr DrawingFeatures kDrawingFeatures[] = {{"lines", "[CADLine]"},
                                                       {"areas", "[CADArea]"},
                                                       {"points", "[CADPoint]"},
                                                       {"texts", "[CADText]"}};

// True for a drawing file the drawing data source reads (.dxf, .dgn, .dwg in any case).
bool isDrawingFile(const std::filesystem::path& file);

// The prefix of a drawing layer's ShapePath ("[CAD]" too), or empty.
std::string drawingPrefix(const std::string& shapePath);

// True when the ShapePath names a server ("TYPE:key=value ...").
bool namesServer(const std::string& shapePath);

// The data-source name the viewer connects to for a ShapePath: a drawing folder below
// the data folder unless it is absolute; a server's name as it stands.
std::string sourceName(const ProjectFolder& project, const std::string& shapePath);

// The folder of drawings a drawing layer's ShapePath names, as a file system path.
std::filesystem::path drawingFolder(const ProjectFolder& project, const std::string& shapePath);

// One table of a data source, read whole once.
class SourceTable {
  public:
    // Throws ProjectError with the reason when the source cannot be reached or the
    // table does not read.
    SourceTable(const std::string& sourceName, const std::string& table);
    ~SourceTable();

    // "source|table", for messages.
    const std::string& label() const { return label_; }
    const gisfiles::VectorSource& source() const { return source_; }
    LayerValues values() const;

  private:
    std::string label_;
    gisfiles::VectorSource source_;
    std::shared_ptr<const mapcomponent::FeatureStore> store_;
};

}  // namespace tractview::tvproject
