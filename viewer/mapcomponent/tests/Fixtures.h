#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <utility>
#include <vector>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent::test {

// A QApplication for the widget tests (offscreen).
void ensureApplication();

struct FieldSpec {
    QString name;
    int ogrType;  // OFTInteger, OFTReal, OFTString
};

struct FeatureSpec {
    QString wkt;  // empty for a feature without geometry
    std::vector<QVariant> values;
};

// Writes folder/name.shp (.shx, .dbf) through OGR; geometry type from the first WKT.
// A `coordinateSystem` ("EPSG:4326") is written as its .prj; none when empty.
void writeShapefile(const QString& folder, const QString& name, int ogrGeometryType,
                    const std::vector<FieldSpec>& fields, const std::vector<FeatureSpec>& features,
                    const QString& coordinateSystem = {});

// Where PROJ puts a longitude and latitude in NAD83 / Conus Albers (EPSG:5070).
Point conusAlbers(double lon, double lat);

// A red GeoTIFF in WGS 84 over longitudes -100..-90 and latitudes 35..45, a tenth of a
// degree a pixel, with one blue degree at longitude -95..-94, latitude 40..41; with
// `paletted` one band of palette indexes showing the same colours.
void writeGeographicImage(const QString& path, bool paletted = false);

// The shared real data folder, or empty when absent.
QString testDataFolder();

}  // namespace mapcomponent::test
