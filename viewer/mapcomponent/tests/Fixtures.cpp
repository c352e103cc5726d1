/*
 * Builds the data the map component tests run on and the application they run in.
 * ensureApplication makes one offscreen QApplication, also done by a global gtest environment
 * before any test so that fixture members that are widgets find one. conusAlbers places a
 * longitude and latitude in EPSG:5070 straight through PROJ, giving tests an answer made apart
 * from the component's own reprojection. writeGeographicImage and writeShapefile write a GeoTIFF
 * and a shapefile through GDAL and throw std::runtime_error when the file cannot be created.
 * testDataFolder finds the optional shared data.
 */
#include "viewer/mapcomponent/tests/Fixtures.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>
#include <ogr_srs_api.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent::test {

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        // Qt needs argc and argv to stay valid as long as the application lives, hence the
        // statics.
        static int argc = 1;
        static char name[] = "mapcomponent_tests";
        static char* argv[] = {name, nullptr};
        // Set before the application is built, so it takes the offscreen platform and needs no
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);  // lives until the process ends
    }
}

namespace {

// Widgets built as fixture members need the application before any test runs.
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ensureApplication(); }
};

// Registered during static initialisation, so it is in place before the tests run; gtest takes
// ownership of the object.
[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

Point conusAlbers(double lon, double lat) {
    OGRSpatialReference wgs84, conus;
    wgs84.SetFromUserInput("EPSG:4326");
    conus.SetFromUserInput("EPSG:5070");
    // Traditional order keeps x as longitude and y as latitude; EPSG:4326 on its own puts latitude
    // first.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    conus.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> t(
        OGRCreateCoordinateTransformation(&wgs84, &conus));
    double x = lon, y = lat;
    // Throws instead of returning a point, so no test compares against a wrong expected place.
    if (!t || !t->Transform(1, &x, &y)) {
        throw std::runtime_error("PROJ cannot place a point in Conus Albers");
    }
    return {x, y};
}

void writeGeographicImage(const QString& path, bool paletted) {
    registerGdalDrivers();
    // Either one band of palette indexes or three bands read as red, green and blue.
    const int bands = paletted ? 1 : 3;
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), 100, 100,
                                 bands, GDT_Byte, nullptr);
    if (ds == nullptr) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    // Top-left corner (-100, 45), 0.1-degree pixels, north up: 100 pixels span longitude -100..-90
    // and latitude 45..35.
    double transform[6] = {-100, 0.1, 0, 45, 0, -0.1};
    GDALSetGeoTransform(ds, transform);
    OGRSpatialReference wgs84;
    wgs84.SetFromUserInput("EPSG:4326");
    GDALSetSpatialRef(ds, OGRSpatialReference::ToHandle(&wgs84));
    if (paletted) {
        // Index 7 red, index 9 blue: neither reads as its own grey.
        GDALColorTableH palette = GDALCreateColorTable(GPI_RGB);
        const GDALColorEntry red{255, 0, 0, 255}, blue{0, 0, 255, 255};
        GDALSetColorEntry(palette, 7, &red);
        GDALSetColorEntry(palette, 9, &blue);
        GDALSetRasterColorTable(GDALGetRasterBand(ds, 1), palette);
        GDALDestroyColorTable(palette);
    }
    for (int band = 1; band <= bands; ++band) {
        // The background is red (255 in band 1 only) or index 7; the square is blue (255 in band 3
        // only) or index 9.
        const GByte background = paletted ? 7 : band == 1 ? 255 : 0;
        const GByte square = paletted ? 9 : band == 3 ? 255 : 0;
        std::vector<GByte> pixels(100 * 100, background);
        // Rows 40..49 and columns 50..59 cover latitude 41..40 and longitude -95..-94, the blue
        // degree centred on (-94.5, 40.5).
        for (int y = 40; y < 50; ++y) {
            for (int x = 50; x < 60; ++x) {
                pixels[y * 100 + x] = square;
            }
        }
        if (GDALRasterIO(GDALGetRasterBand(ds, band), GF_Write, 0, 0, 100, 100, pixels.data(), 100,
                         100, GDT_Byte, 0, 0) != CE_None) {
            throw std::runtime_error("cannot write " + path.toStdString());
        }
    }
    GDALClose(ds);
}

void writeShapefile(const QString& folder, const QString& name, int ogrGeometryType,
                    const std::vector<FieldSpec>& fields, const std::vector<FeatureSpec>& features,
                    const QString& coordinateSystem) {
    registerGdalDrivers();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    const QString path = QDir(folder).filePath(name + ".shp");
    // Zero size, zero bands and an unknown type make the driver create a vector data set.
    GDALDatasetH ds = GDALCreate(driver, path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    OGRSpatialReferenceH srs = nullptr;
    // An empty text writes no .prj, so the data set's system stays unknown.
    if (!coordinateSystem.isEmpty()) {
        srs = OSRNewSpatialReference(nullptr);
        OSRSetFromUserInput(srs, coordinateSystem.toUtf8().constData());
    }
    OGRLayerH layer = GDALDatasetCreateLayer(ds, name.toUtf8().constData(), srs,
                                             OGRwkbGeometryType(ogrGeometryType), nullptr);
    if (srs != nullptr) {
        OSRRelease(srs);
    }
    for (const FieldSpec& f : fields) {
        OGRFieldDefnH fd = OGR_Fld_Create(f.name.toUtf8().constData(), OGRFieldType(f.ogrType));
        if (f.ogrType == OFTString) {
            OGR_Fld_SetWidth(fd, 40);
        }
        OGR_L_CreateField(layer, fd, TRUE);
        OGR_Fld_Destroy(fd);
    }
    for (const FeatureSpec& described : features) {
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        // An empty WKT leaves the feature without geometry; the parsed geometry passes to the
        // feature by SetGeometryDirectly.
        if (!described.wkt.isEmpty()) {
            QByteArray wkt = described.wkt.toUtf8();
            // OGR_G_CreateFromWkt advances the pointer it is given, so it parses a local copy of
            // the bytes.
            char* text = wkt.data();
            OGRGeometryH g = nullptr;
            OGR_G_CreateFromWkt(&text, nullptr, &g);
            OGR_F_SetGeometryDirectly(feature, g);
        }
        // Values beyond the field list are ignored, and an invalid QVariant leaves its field
        // unset.
        for (std::size_t i = 0; i < described.values.size() && i < fields.size(); ++i) {
            const QVariant& v = described.values[i];
            if (!v.isValid()) {
                continue;
            }
            if (fields[i].ogrType == OFTInteger) {
                OGR_F_SetFieldInteger(feature, int(i), v.toInt());
            } else if (fields[i].ogrType == OFTReal) {
                OGR_F_SetFieldDouble(feature, int(i), v.toDouble());
            } else {
                OGR_F_SetFieldString(feature, int(i), v.toString().toUtf8().constData());
            }
        }
        OGR_L_CreateFeature(layer, feature);
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
}

QString testDataFolder() {
    const QString folder = qEnvironmentVariable("TRACTVIEW_TESTDATA");
    // Empty unless TRACTVIEW_TESTDATA names a folder with a gis subfolder.
    return !folder.isEmpty() && QFileInfo(folder + "/gis").isDir() ? folder + "/gis" : QString();
}

}  // namespace mapcomponent::test
