/*
 * Shared helpers for the tvproject tests: the tool is run in-process through runTvProject with
 * string streams in place of the console, GIS fixtures are written through the GDAL/OGR C API, a
 * project's database is read back, and test data folders are found under TRACTVIEW_TESTDATA. Each
 * fixture writer registers the GDAL drivers itself, so it can be the first GDAL call in a test.
 * queryText locates the database through openProjectFolder, so the project folder must already
 * exist.
 */
#include "tools/tvproject/tests/ProjectTestSupport.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "tools/tvproject/CommandLine.h"
#include "tools/tvproject/ProjectFolder.h"

namespace tvproject_test {

namespace fs = std::filesystem;
using namespace tractview::tvproject;

// The exit code together with everything the tool wrote to out and err; nothing reaches the real
// console.
ToolRun tvproject(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = runTvProject(args, out, err);
    return {code, out.str(), err.str()};
}

void writePoints(const fs::path& shp, const std::vector<PointRow>& rows, bool withPrj) {
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    // A vector dataset is created with zero width, height and bands and GDT_Unknown.
    GDALDatasetH dataset = GDALCreate(driver, shp.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!dataset) {
        throw std::runtime_error("cannot create " + shp.string());
    }
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 5070);
    // With withPrj false the layer gets no spatial reference, so the shapefile is written without
    // a .prj.
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, shp.stem().c_str(), withPrj ? srs : nullptr,
                                             wkbPoint, nullptr);
    OSRDestroySpatialReference(srs);
    const std::pair<const char*, OGRFieldType> fields[] = {
        {"ID", OFTInteger}, {"KIND", OFTString}, {"VAL", OFTReal}};
    // Fields are created in this order, so indexes 0, 1 and 2 below are ID, KIND and VAL.
    for (const auto& [name, type] : fields) {
        OGRFieldDefnH field = OGR_Fld_Create(name, type);
        OGR_L_CreateField(layer, field, TRUE);
        OGR_Fld_Destroy(field);
    }
    for (const auto& row : rows) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, row.id);
        OGR_F_SetFieldString(feature, 1, row.kind.c_str());
        OGR_F_SetFieldDouble(feature, 2, row.value);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, row.x, row.y);
        // SetGeometryDirectly hands the point to the feature, so only the feature is destroyed.
        OGR_F_SetGeometryDirectly(feature, point);
        OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
    }
    // Closing the dataset writes the shapefile out.
    GDALClose(dataset);
}

// Ids 1 to 5, kinds Mine and Prospect twice each and Occurrence once (three kinds), values 10 to
// 50; every x and y lies between 50 and 350, inside writeGeoTiff's 0..400 square.
std::vector<PointRow> samplePoints() {
    return {{100, 100, 1, "Mine", 10},
            {200, 150, 2, "Prospect", 20},
            {300, 300, 3, "Occurrence", 30},
            {150, 250, 4, "Mine", 40},
            {350, 50, 5, "Prospect", 50}};
}

void writeGeoTiff(const fs::path& tif, bool georeferenced) {
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), tif.c_str(), 4, 4, 1, GDT_Byte, nullptr);
    // A plain TIFF is closed straight after creation, with neither a geotransform nor a
    // projection.
    if (!georeferenced) {
        GDALClose(dataset);
        return;
    }
    // Origin (0, 400), 100 units per pixel and a negative y step, so the 4 x 4 pixels span x
    // 0..400 and y 400 down to 0.
    double transform[6] = {0, 100, 0, 400, 0, -100};
    GDALSetGeoTransform(dataset, transform);
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, 5070);
    char* wkt = nullptr;
    OSRExportToWkt(srs, &wkt);
    GDALSetProjection(dataset, wkt);
    // The WKT text is allocated by OSRExportToWkt and is freed with CPLFree.
    CPLFree(wkt);
    OSRDestroySpatialReference(srs);
    GDALClose(dataset);
}

std::string queryText(const fs::path& projectDir, const std::string& sql) {
    SqliteStore store(openProjectFolder(projectDir).database, SqliteStore::Mode::ReadOnly);
    return sqlText(store.scalar(sql));
}

namespace {
// Returns an empty path when the variable is unset or `<root>/<folder>` is not a directory; the
// error_code overload turns a failing check into "absent" instead of an exception.
fs::path testData(const char* folder) {
    const char* root = std::getenv("TRACTVIEW_TESTDATA");
    if (!root) {
        return {};
    }
    std::error_code ec;
    const fs::path path = fs::path(root) / folder;
    return fs::is_directory(path, ec) ? path : fs::path();
}
}  // namespace

fs::path gisTestData() {
    return testData("gis");
}

fs::path mdbTestData() {
    return testData("mdb");
}

}  // namespace tvproject_test
