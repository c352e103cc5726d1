#include "viewer/mapcomponent/tests/Fixtures.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent::test {

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "mapcomponent_tests";
        static char* argv[] = {name, nullptr};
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

[[maybe_unused]] const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace

void writeShapefile(const QString& folder, const QString& name, int ogrGeometryType,
                    const std::vector<FieldSpec>& fields, const std::vector<FeatureSpec>& features,
                    const QString& coordinateSystem) {
    registerGdalDrivers();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    const QString path = QDir(folder).filePath(name + ".shp");
    GDALDatasetH ds = GDALCreate(driver, path.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr) {
        throw std::runtime_error("cannot create " + path.toStdString());
    }
    OGRSpatialReferenceH srs = nullptr;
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
        if (!described.wkt.isEmpty()) {
            QByteArray wkt = described.wkt.toUtf8();
            char* text = wkt.data();
            OGRGeometryH g = nullptr;
            OGR_G_CreateFromWkt(&text, nullptr, &g);
            OGR_F_SetGeometryDirectly(feature, g);
        }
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
    return !folder.isEmpty() && QFileInfo(folder + "/gis").isDir() ? folder + "/gis" : QString();
}

}  // namespace mapcomponent::test
