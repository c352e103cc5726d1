#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <utility>
#include <vector>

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

// The shared real data folder, or empty when absent.
QString testDataFolder();

}  // namespace mapcomponent::test
