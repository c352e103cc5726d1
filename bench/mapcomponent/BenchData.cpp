/*
 * Prepares the benchmarks' shared inputs once per process. makeData finds the test data, from the
 * TRACTVIEW_TESTDATA environment variable or the built-in default, and returns null unless the big
 * polygon file exists and the temporary folder could be made. It then copies the places shapefile
 * out of its zip into that folder and extracts Texas in degrees. benchData keeps the result in a
 * function-local static, so every caller gets the same pointer, or null. The million-point file is
 * written only when millionPoints is first called, into the same temporary folder.
 */
#include "BenchData.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <random>

#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent::bench {

// absolutePath also resolves a relative path, so the folder is usable as a connection database
// whatever the working directory is.
QString folderOf(const QString& shp) {
    return QFileInfo(shp).absolutePath();
}

// completeBaseName drops only the last suffix, so "roads.v2.shp" gives "roads.v2".
QString dataSetOf(const QString& shp) {
    return QFileInfo(shp).completeBaseName();
}

namespace {

// Each member is read through GDAL's /vsizip/ virtual path, so nothing else is extracted.
// CPLCopyFile returns 0 on success, and only a missing .cpg, the optional code-page file, is
// tolerated.
bool unzipPlaces(const QString& zip, const QString& folder) {
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const QString from = "/vsizip/" + zip + "/points_places_minerals" + ext;
        const QString to = folder + "/points_places_minerals" + ext;
        if (CPLCopyFile(to.toUtf8().constData(), from.toUtf8().constData()) != 0 &&
            QString(ext) != ".cpg") {
            return false;
        }
    }
    return true;
}

// Writes count points whose ID is their index. The dataset is created with zero raster size and
// GDT_Unknown, as a vector-only dataset, and all inserts share one transaction.
void writeMillionPoints(const QString& path, int count) {
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH ds = GDALCreate(driver, path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "million", nullptr, wkbPoint, nullptr);
    OGRFieldDefnH field = OGR_Fld_Create("ID", OFTInteger);
    OGR_L_CreateField(layer, field, TRUE);
    OGR_Fld_Destroy(field);
    // The fixed seed makes every run write the same points, uniform in [0, 1000) on both axes.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    OGR_L_StartTransaction(layer);
    for (int i = 0; i < count; ++i) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
        OGR_G_SetPoint_2D(point, 0, coordinate(random), coordinate(random));
        OGR_F_SetGeometryDirectly(feature, point);
        // A failed insert is reported but does not stop the loop.
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE) {
            std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
        }
        OGR_F_Destroy(feature);
    }
    OGR_L_CommitTransaction(layer);
    GDALClose(ds);
}

// Texas from the big polygons, transformed to degrees to meet the places.
Shape texasInDegrees(const QString& bigPolygons) {
    GDALDatasetH ds =
        GDALOpenEx(bigPolygons.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (ds == nullptr) {
        return {};
    }
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    // Only the first feature passing this filter is used.
    OGR_L_SetAttributeFilter(layer, "STUSPS = 'TX'");
    Shape result;
    if (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_G_Clone(OGR_F_GetGeometryRef(feature));
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRSetWellKnownGeogCS(wgs84, "WGS84");
        // With traditional GIS order, x stays longitude and y latitude, matching the places
        // points.
        OSRSetAxisMappingStrategy(wgs84, OAMS_TRADITIONAL_GIS_ORDER);
        OGR_G_TransformTo(g, wgs84);
        std::vector<Point> points;
        std::vector<std::uint32_t> starts;
        std::vector<bool> shells;
        // Records where each ring starts in points and whether it is a shell. An outer ring of 5
        // points followed by a hole of 4 gives starts {0, 5} and shells {true, false}.
        auto addRing = [&](OGRGeometryH ring, bool shell) {
            starts.push_back(std::uint32_t(points.size()));
            shells.push_back(shell);
            for (int i = 0; i < OGR_G_GetPointCount(ring); ++i) {
                points.push_back({OGR_G_GetX(ring, i), OGR_G_GetY(ring, i)});
            }
        };
        auto addPolygon = [&](OGRGeometryH polygon) {
            for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
                // OGR stores a polygon's exterior ring first, so ring 0 is the shell and the rest
                // are holes.
                addRing(OGR_G_GetGeometryRef(polygon, r), r == 0);
            }
        };
        // wkbFlatten drops the 2.5D flag, so a 3D polygon still takes this branch. Any other type
        // is walked as a collection of polygons.
        if (wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPolygon) {
            addPolygon(g);
        } else {
            for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i) {
                addPolygon(OGR_G_GetGeometryRef(g, i));
            }
        }
        result =
            Shape::fromParts(PolygonShape, std::move(points), std::move(starts), std::move(shells));
        OSRDestroySpatialReference(wgs84);
        OGR_G_DestroyGeometry(g);
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return result;
}

std::unique_ptr<BenchData> makeData() {
    registerGdalDrivers();
    QString testdata = qEnvironmentVariable("TRACTVIEW_TESTDATA", TRACTVIEW_DEFAULT_TESTDATA);
    auto data = std::make_unique<BenchData>();
    data->gisFolder = testdata + "/gis";
    data->bigPolygons = data->gisFolder + "/big/us_states_dcw_conus.shp";
    // A null result makes benchData return null, and each benchmark then skips itself.
    if (!QFileInfo(data->bigPolygons).isFile() || !data->folder.isValid()) {
        return nullptr;
    }
    std::fprintf(stderr, "preparing benchmark data in %s ...\n",
                 data->folder.path().toUtf8().constData());
    if (!unzipPlaces(data->gisFolder + "/big/points_places_minerals.zip", data->folder.path())) {
        return nullptr;
    }
    data->places = data->folder.filePath("points_places_minerals.shp");
    data->texasDegrees = texasInDegrees(data->bigPolygons);
    return data;
}

}  // namespace

// An empty path means the file is not written yet. The first call writes 3,000,000 points, which
// takes a while, and later calls only return the path.
const QString& BenchData::millionPoints() {
    if (millionPoints_.isEmpty()) {
        millionPoints_ = folder.filePath("million.shp");
        writeMillionPoints(millionPoints_, 3'000'000);
    }
    return millionPoints_;
}

BenchData* benchData() {
    // The static is initialised once, even when several threads call first.
    static std::unique_ptr<BenchData> data = makeData();
    return data.get();
}

}  // namespace mapcomponent::bench
