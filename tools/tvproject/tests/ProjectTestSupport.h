// Small fixtures for the tvproject tests: the tool run in-process, point
// shapefiles written through OGR, and a project's database read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testsupport/TempFolder.h"
#include "tools/tvproject/SqliteStore.h"

namespace tvproject_test {

struct ToolRun {
    int exitCode = 0;
    std::string out, err;
};
ToolRun tvproject(const std::vector<std::string>& args);

struct PointRow {
    double x = 0, y = 0;
    int id = 0;
    std::string kind;
    double value = 0;
};
// A point shapefile (EPSG:5070 in its .prj unless `withPrj` is false) with the
// fields ID (integer), KIND (text), VAL (real).
void writePoints(const std::filesystem::path& shp, const std::vector<PointRow>& rows,
                 bool withPrj = true);
// Five points with unique ids, three kinds and values 10 to 50.
std::vector<PointRow> samplePoints();

// A 4 x 4 GeoTIFF (EPSG:5070) covering x 0..400, y 0..400; without
// `georeferenced` a plain TIFF that has no place on a map.
void writeGeoTiff(const std::filesystem::path& tif, bool georeferenced = true);

// The first column of the first row of a query on the project's database.
std::string queryText(const std::filesystem::path& projectDir, const std::string& sql);

// The folder of the shared GIS test data, or empty when it is absent.
std::filesystem::path gisTestData();
std::filesystem::path mdbTestData();

}  // namespace tvproject_test
