/*
 * Reads shapefiles and images through GDAL/OGR. Each public call opens its own read-only dataset,
 * uses the first layer, and closes the dataset again through the unique_ptr deleters. Open
 * failures become a LayerFileError carrying GDAL's captured message. The record checks instead
 * return text describing the problem, which is empty when there is none. The remaining helpers
 * look only at file names, sizes and the .shp and .shx headers.
 */
#include "platform/gisfiles/LayerFiles.h"

#include <gdal.h>
#include <ogr_api.h>

#include <strings.h>
#include <cstdint>
#include <fstream>
#include <memory>
#include <set>

#include "platform/dbase/GdalErrorCapture.h"

namespace tractview::gisfiles {

namespace fs = std::filesystem;

namespace {

// GDAL datasets and OGR features are held as unique_ptr<void>, so each is closed or destroyed on
// every return and every throw.
struct DatasetCloser {
    void operator()(void* dataset) const { GDALClose(dataset); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;

struct FeatureDestroyer {
    void operator()(void* feature) const { OGR_F_Destroy(static_cast<OGRFeatureH>(feature)); }
};
using Feature = std::unique_ptr<void, FeatureDestroyer>;

// Only the ESRI Shapefile driver may open the file, and a dataset with no layer counts as
// unreadable; the capture keeps GDAL's reason for the error text.
Dataset openVector(const fs::path& shp) {
    GDALAllRegister();
    dbase::GdalErrorCapture errors;
    const char* const drivers[] = {"ESRI Shapefile", nullptr};
    Dataset dataset(
        GDALOpenEx(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    if (!dataset || GDALDatasetGetLayerCount(dataset.get()) < 1) {
        throw LayerFileError(shp.string() + ": " +
                             errors.messageOr("not a shapefile OGR can read"));
    }
    return dataset;
}

OGRLayerH firstLayer(const Dataset& dataset) {
    // The layer belongs to the dataset and is valid only while that Dataset lives.
    return GDALDatasetGetLayer(dataset.get(), 0);
}

// Matches names ignoring case, and the first match wins; an unknown name throws.
int fieldIndex(OGRLayerH layer, const std::string& name) {
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
        if (strcasecmp(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(definition, i)), name.c_str()) == 0) {
            return i;
        }
    }
    throw LayerFileError("no field " + name);
}

std::string valueText(OGRFeatureH feature, int index) {
    if (!OGR_F_IsFieldSetAndNotNull(feature, index)) {
        return std::string("\x01null", 5);  // apart from every text a field can hold
    }
    return OGR_F_GetFieldAsString(feature, index);
}

// Reads four bytes most significant first; for example, 00 00 01 2C gives 300.
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

// The file length the header of a .shp or .shx gives, in bytes; nothing when
// the file has no whole header.
std::optional<std::uintmax_t> headerLength(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[28];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        return std::nullopt;
    }
    // Bytes 24 to 27 give the length in 16-bit words, so a value of 50 means 100 bytes, a file
    // holding only its header.
    return std::uintmax_t(bigEndian32(header + 24)) * 2;
}

}  // namespace

VectorSource inspectVector(const fs::path& shp) {
    const Dataset dataset = openVector(shp);
    OGRLayerH layer = firstLayer(dataset);
    VectorSource source;
    // wkbFlatten drops the Z and M flags, so a 3D polygon layer still counts as Polygon;
    // collections and any other type become Other.
    switch (wkbFlatten(OGR_L_GetGeomType(layer))) {
        case wkbPoint:
        case wkbMultiPoint:
            source.shape = ShapeKind::Point;
            break;
        case wkbLineString:
        case wkbMultiLineString:
            source.shape = ShapeKind::Line;
            break;
        case wkbPolygon:
        case wkbMultiPolygon:
            source.shape = ShapeKind::Polygon;
            break;
        default:
            source.shape = ShapeKind::Other;
    }
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
        OGRFieldDefnH field = OGR_FD_GetFieldDefn(definition, i);
        FieldKind kind = FieldKind::Other;
        switch (OGR_Fld_GetType(field)) {
            case OFTString:
                kind = FieldKind::Text;
                break;
            case OFTInteger:
            case OFTInteger64:
                kind = FieldKind::Integer;
                break;
            case OFTReal:
                kind = FieldKind::Real;
                break;
            case OFTDate:
            case OFTDateTime:
                kind = FieldKind::Date;
                break;
            default:
                break;
        }
        source.fields.push_back({OGR_Fld_GetNameRef(field), kind});
    }
    // TRUE lets OGR scan every feature when the driver cannot count them cheaply.
    source.featureCount = OGR_L_GetFeatureCount(layer, TRUE);
    source.hasCrs = OGR_L_GetSpatialRef(layer) != nullptr;
    return source;
}

std::optional<SourceField> findField(const VectorSource& source, const std::string& name) {
    for (const auto& field : source.fields) {
        if (strcasecmp(field.name.c_str(), name.c_str()) == 0) {
            return field;
        }
    }
    return std::nullopt;
}

std::vector<std::string> distinctValues(const fs::path& shp, const std::string& field,
                                        std::size_t limit) {
    const Dataset dataset = openVector(shp);
    OGRLayerH layer = firstLayer(dataset);
    const int index = fieldIndex(layer, field);
    std::vector<std::string> values;
    std::set<std::string> seen;
    OGR_L_ResetReading(layer);
    // The loop runs while at most `limit` values are held, so it can return limit + 1 values; with
    // limit 2 it stops after the third distinct value.
    while (values.size() <= limit) {
        const Feature feature(OGR_L_GetNextFeature(layer));
        if (!feature) {
            break;
        }
        std::string value = OGR_F_GetFieldAsString(static_cast<OGRFeatureH>(feature.get()), index);
        if (seen.insert(value).second) {
            values.push_back(std::move(value));
        }
    }
    return values;
}

// Counts features whose value was already seen, so A, B, A, A gives 2. Unset and null fields all
// map to one marker, so two nulls count as one repeat.
long long repeatedValues(const fs::path& shp, const std::string& field) {
    const Dataset dataset = openVector(shp);
    OGRLayerH layer = firstLayer(dataset);
    const int index = fieldIndex(layer, field);
    std::set<std::string> seen;
    long long repeats = 0;
    OGR_L_ResetReading(layer);
    while (const Feature feature{OGR_L_GetNextFeature(layer)}) {
        if (!seen.insert(valueText(static_cast<OGRFeatureH>(feature.get()), index)).second) {
            ++repeats;
        }
    }
    return repeats;
}

// Compares the .shp's declared length, then the end of each .shx entry, with the real file size.
// Returns the first mismatch as text, or empty text when everything fits or no .shx exists.
std::string truncatedRecords(const fs::path& shp) {
    std::error_code ec;
    const auto size = fs::file_size(shp, ec);
    const auto declared = headerLength(shp);
    // A file that cannot be sized, or that has fewer than 28 bytes, is reported the same way.
    if (ec || !declared) {
        return "the file is too short to hold a shapefile header";
    }
    if (*declared > size) {
        return "the header gives " + std::to_string(*declared) + " bytes but the file holds " +
               std::to_string(size) + ": records are missing";
    }
    const auto shx = sidecar(shp.parent_path(), shp.stem().string(), ".shx");
    if (!shx) {
        return {};
    }
    // Each index entry: the record's offset and length in 16-bit words, big-endian.
    std::ifstream in(*shx, std::ios::binary);
    // Index entries start after the 100-byte header that .shp and .shx files share.
    in.seekg(100);
    unsigned char entry[8];
    for (long long n = 1; in.read(reinterpret_cast<char*>(entry), sizeof entry); ++n) {
        const std::uintmax_t end =
            (std::uintmax_t(bigEndian32(entry)) + bigEndian32(entry + 4)) * 2 + 8;
        if (end > size) {
            return "record " + std::to_string(n) + " ends at byte " + std::to_string(end) +
                   " but the file holds " + std::to_string(size) + ": records are missing";
        }
    }
    return {};
}

// Runs the size checks first, then reads every feature and reports either a GDAL failure or a
// feature count that differs from the number of .shx entries.
std::string unreadableRecords(const fs::path& shp) {
    if (std::string truncated = truncatedRecords(shp); !truncated.empty()) {
        return truncated;
    }
    std::error_code ec;
    const auto shx = sidecar(shp.parent_path(), shp.stem().string(), ".shx");
    const long long indexed =
        shx ? (static_cast<long long>(fs::file_size(*shx, ec)) - 100) / 8 : -1;
    const Dataset dataset = openVector(shp);
    OGRLayerH layer = firstLayer(dataset);
    // Created after openVector returns, so it collects only errors raised while reading features.
    dbase::GdalErrorCapture errors;
    long long read = 0;
    OGR_L_ResetReading(layer);
    while (const Feature feature{OGR_L_GetNextFeature(layer)}) {
        ++read;
    }
    if (errors.failed()) {
        return "a record does not read: " + errors.message();
    }
    if (indexed >= 0 && read != indexed) {
        return "the index lists " + std::to_string(indexed) + " records but " +
               std::to_string(read) + " read";
    }
    return {};
}

ImageSource inspectImage(const fs::path& image) {
    GDALAllRegister();
    dbase::GdalErrorCapture errors;
    const Dataset dataset(
        GDALOpenEx(image.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (!dataset) {
        throw LayerFileError(image.string() + ": " +
                             errors.messageOr("not an image GDAL can read"));
    }
    ImageSource source;
    double transform[6];
    // Georeferenced means GDAL reports a geotransform; having one says nothing about the
    // coordinate system.
    source.georeferenced = GDALGetGeoTransform(dataset.get(), transform) == CE_None;
    const char* wkt = GDALGetProjectionRef(dataset.get());
    source.hasCrs = wkt != nullptr && *wkt != '\0';
    return source;
}

bool isImageFile(const fs::path& file) {
    // A .shp file, in any letter case, is never taken as an image and is rejected before GDAL is
    // asked; the capture keeps any open error from reaching GDAL's default handler.
    if (strcasecmp(file.extension().c_str(), ".shp") == 0) {
        return false;
    }
    GDALAllRegister();
    dbase::GdalErrorCapture errors;
    const Dataset dataset(
        GDALOpenEx(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    return dataset != nullptr;
}

std::vector<fs::path> companionFiles(const fs::path& file, bool image) {
    // An image keeps its own name's side files (name.tif.aux.xml) and its world
    // file and .prj; a shapefile every file of its stem.
    std::string extension = file.extension().string();
    for (char& c : extension) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    // World files take the extension plus w, and a three-letter extension also takes its first and
    // last letter plus w, so .tif gives .tifw and .tfw.
    std::set<std::string> imageExtensions = {".wld", ".prj", extension + "w"};
    if (extension.size() == 4) {
        imageExtensions.insert(std::string(".") + extension[1] + extension[3] + "w");
    }
    std::vector<fs::path> files;
    const std::string prefix = file.stem().string() + ".";
    const std::string ownName = file.filename().string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || name.size() <= prefix.size() ||
            strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        // rest keeps the dot that ends prefix and is lowercased, so roads.TFW beside roads.tif
        // gives .tfw.
        std::string rest = name.substr(prefix.size() - 1);
        for (char& c : rest) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        // For an image, the comparisons with ownName match letter case exactly, while the
        // extension test ignores it.
        if (!image || name == ownName || name.starts_with(ownName + ".") ||
            imageExtensions.contains(rest)) {
            files.push_back(entry.path());
        }
    }
    return files;
}

std::optional<fs::path> sidecar(const fs::path& folder, const std::string& stem,
                                const std::string& extension) {
    const std::string wanted = stem + extension;
    std::error_code ec;
    // An exact-case match is taken first. Otherwise the stem must match exactly and only the
    // extension may differ in case, as Roads.SHX does for the stem Roads and the extension .shx.
    if (fs::is_regular_file(folder / wanted, ec)) {
        return folder / wanted;
    }
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == wanted.size() && name.starts_with(stem) &&
            strcasecmp(name.c_str() + stem.size(), extension.c_str()) == 0) {
            return entry.path();
        }
    }
    return std::nullopt;
}

}  // namespace tractview::gisfiles
