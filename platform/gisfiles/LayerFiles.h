// What a layer's data file holds, read through GDAL/OGR: enough to choose a
// drawing for it, to check a project's rows against it, and to tell a user what
// is wrong with it before it is drawn.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tractview::gisfiles {

// A file GDAL cannot open, or a field it does not hold; the message names it.
class LayerFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class ShapeKind { Point, Line, Polygon, Other };
enum class FieldKind { Text, Integer, Real, Date, Other };

struct SourceField {
    std::string name;
    FieldKind kind = FieldKind::Other;
};

struct VectorSource {
    ShapeKind shape = ShapeKind::Other;
    std::vector<SourceField> fields;
    long long featureCount = 0;
    bool hasCrs = false;  // a .prj gave a coordinate system
};

// A shapefile's fields and shape type. Throws LayerFileError naming the file
// when OGR cannot open it.
VectorSource inspectVector(const std::filesystem::path& shp);

// The field of that name without regard to case (dBase names are upper case
// on some discs), or nothing.
std::optional<SourceField> findField(const VectorSource& source, const std::string& name);

// The distinct values of a field as text, in first-seen order; stops once
// there are more than `limit`.
std::vector<std::string> distinctValues(const std::filesystem::path& shp, const std::string& field,
                                        std::size_t limit);

// How many records hold a value of `field` that an earlier record already held
// (null counts as a value).
long long repeatedValues(const std::filesystem::path& shp, const std::string& field);

// Whether a shapefile holds every record its header and index promise: read from
// the header and the index only, so cheap enough before every load. Empty when
// it does, else what is missing.
std::string truncatedRecords(const std::filesystem::path& shp);

// Whether every record of a shapefile reads: truncatedRecords(), then the
// index's record count against the records OGR returns, and any error GDAL
// reports while reading them all. Empty when all is well, else what is wrong.
std::string unreadableRecords(const std::filesystem::path& shp);

struct ImageSource {
    bool georeferenced = false;  // a world file or the image's own georeferencing
    bool hasCrs = false;
};
// Throws LayerFileError when GDAL cannot open the image.
ImageSource inspectImage(const std::filesystem::path& image);

// Whether GDAL opens the file as a raster (and it is not a shapefile).
bool isImageFile(const std::filesystem::path& file);

// The files that travel with a data file, the file itself included: for a
// shapefile every file of its stem (name.shx, name.dbf, name.prj, ...); for an
// image its world file (name.tfw, name.tifw, name.wld), name.prj and files
// named after it (name.tif.aux.xml).
std::vector<std::filesystem::path> companionFiles(const std::filesystem::path& file, bool image);

// The file of `folder` named `name` + `extension` with the extension in any
// case, or nothing.
std::optional<std::filesystem::path> sidecar(const std::filesystem::path& folder,
                                             const std::string& stem, const std::string& extension);

}  // namespace tractview::gisfiles
