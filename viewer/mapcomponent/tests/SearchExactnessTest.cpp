// Point searches against real polygons with holes and many parts answer exactly as a
// prepared GEOS predicate applied to every point of the layer, including points on the
// polygons' vertices and edges; distance searches from a point answer as GEOS does at
// the limit.

#include <gdal.h>
#include <geos_c.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <cmath>
#include <map>
#include <numbers>

#include "platform/testsupport/TempFolder.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

struct GeosHandle {
    GEOSContextHandle_t h = GEOS_init_r();
    ~GeosHandle() { GEOS_finish_r(h); }
};

// One polygon of a real layer, as OGR reads it: its GEOS geometry and its vertices.
struct RealPolygon {
    GEOSGeometry* geometry = nullptr;
    std::vector<std::pair<double, double>> vertices;  // ring by ring, closing vertex included
};

RealPolygon readPolygon(GEOSContextHandle_t h, const QString& shp, const QString& name) {
    registerGdalDrivers();
    RealPolygon result;
    GDALDatasetH ds =
        GDALOpenEx(shp.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (ds == nullptr) {
        return result;
    }
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    OGR_L_SetAttributeFilter(layer, ("NAME = '" + name + "'").toUtf8().constData());
    if (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        std::vector<unsigned char> wkb(std::size_t(OGR_G_WkbSize(g)));
        OGR_G_ExportToWkb(g, wkbNDR, wkb.data());
        result.geometry = GEOSGeomFromWKB_buf_r(h, wkb.data(), wkb.size());
        OGRGeometryH lines = OGR_G_ForceToMultiLineString(OGR_G_Clone(g));
        for (int i = 0; i < OGR_G_GetGeometryCount(lines); ++i) {
            OGRGeometryH ring = OGR_G_GetGeometryRef(lines, i);
            for (int k = 0; k < OGR_G_GetPointCount(ring); ++k) {
                result.vertices.emplace_back(OGR_G_GetX(ring, k), OGR_G_GetY(ring, k));
            }
        }
        OGR_G_DestroyGeometry(lines);
        OGR_F_Destroy(feature);
    }
    GDALClose(ds);
    return result;
}

QString pointWkt(double x, double y) {
    return QString("POINT(%1 %2)").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
}

TEST(SearchExactnessTest, PointSearchesMatchGeosOnEveryPoint) {
    const QString gis = test::testDataFolder();
    if (gis.isEmpty()) {
        GTEST_SKIP() << "TRACTVIEW_TESTDATA has no gis folder";
    }
    struct Case {
        const char* layer;  // polygons, under the gis folder
        const char* name;   // the polygon searched with
        const char* why;
    };
    const Case cases[] = {
        {"conus/counties_conus", "Augusta", "a county with two holes"},
        {"conus/states_conus", "Maine", "a state of eight parts"},
        {"alaska/states_alaska", "Alaska", "137 parts and four thousand vertices"},
    };
    struct Method {
        int code;
        char (*predicate)(GEOSContextHandle_t, const GEOSPreparedGeometry*, const GEOSGeometry*);
    };
    const Method methods[] = {
        {1, GEOSPreparedIntersects_r},  {6, GEOSPreparedIntersects_r},
        {8, GEOSPreparedCovers_r},      {10, GEOSPreparedContainsProperly_r},
        {13, GEOSPreparedIntersects_r},
    };
    GeosHandle geos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const RealPolygon polygon = readPolygon(geos.h, gis + "/" + c.layer + ".shp", c.name);
        ASSERT_NE(polygon.geometry, nullptr);
        // Every vertex, the middle of every edge (on it or a rounding off it), and a
        // lattice over the envelope.
        std::vector<std::pair<double, double>> points = polygon.vertices;
        for (std::size_t i = 0; i + 1 < polygon.vertices.size(); ++i) {
            points.emplace_back((polygon.vertices[i].first + polygon.vertices[i + 1].first) / 2,
                                (polygon.vertices[i].second + polygon.vertices[i + 1].second) / 2);
        }
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        GEOSGeom_getXMin_r(geos.h, polygon.geometry, &minX);
        GEOSGeom_getYMin_r(geos.h, polygon.geometry, &minY);
        GEOSGeom_getXMax_r(geos.h, polygon.geometry, &maxX);
        GEOSGeom_getYMax_r(geos.h, polygon.geometry, &maxY);
        for (int i = 0; i <= 60; ++i) {
            for (int k = 0; k <= 60; ++k) {
                points.emplace_back(minX + (maxX - minX) * i / 60, minY + (maxY - minY) * k / 60);
            }
        }
        tractview::test_support::TempFolder folder("mapcomponent");
        const QString where = QString::fromStdString(folder.str());
        std::vector<test::FeatureSpec> specs;
        for (std::size_t i = 0; i < points.size(); ++i) {
            specs.push_back({pointWkt(points[i].first, points[i].second), {int(i)}});
        }
        test::writeShapefile(where, "probe", wkbPoint, {{"ID", OFTInteger}}, specs);

        DataConnection connection;
        connection.setDatabase(where);
        ASSERT_TRUE(connection.connect());
        FeatureLayer probes;
        probes.setGeoDataset(connection.findGeoDataset("probe"));
        DataConnection real;
        real.setDatabase(gis + "/" + QString(c.layer).section('/', 0, 0));
        ASSERT_TRUE(real.connect());
        FeatureLayer polygons;
        polygons.setGeoDataset(real.findGeoDataset(QString(c.layer).section('/', 1)));
        const RecordSetPtr searchShape =
            polygons.SearchExpression(QString("NAME = '%1'").arg(c.name));
        ASSERT_EQ(searchShape->count(), 1);

        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, polygon.geometry);
        std::map<int, std::size_t> found;  // by method
        for (const Method& m : methods) {
            std::vector<std::uint32_t> expected;
            for (std::size_t i = 0; i < points.size(); ++i) {
                GEOSGeometry* p =
                    GEOSGeom_createPointFromXY_r(geos.h, points[i].first, points[i].second);
                if (m.predicate(geos.h, prepared, p) == 1) {
                    expected.push_back(std::uint32_t(i));
                }
                GEOSGeom_destroy_r(geos.h, p);
            }
            EXPECT_EQ(probes.SearchShape(*searchShape, m.code, "")->features(), expected)
                << "method " << m.code;
            found[m.code] = expected.size();
        }
        // The points on the outline are there and are told apart from the inner ones.
        EXPECT_GE(found[8] - found[10], polygon.vertices.size() / 2);
        GEOSPreparedGeom_destroy_r(geos.h, prepared);
        GEOSGeom_destroy_r(geos.h, polygon.geometry);
    }
}

// Points on and next to circles about a point, in a layer of single points and in one
// of multipoints (where a feature of two points still goes through GEOS), found by
// distance exactly as GEOS's distance test finds them.
TEST(SearchExactnessTest, DistanceFromAPointMatchesGeosAtTheLimit) {
    struct Circle {
        double x, y, radius;
    };
    const Circle circles[] = {
        {1, 1, 5}, {0.1, 0.7, 0.3}, {-73.25, 40.5, 1e-3}, {2e6, -3e6, 1234.5}};
    std::vector<std::vector<std::pair<double, double>>> features;  // each of one or two points
    for (const Circle& c : circles) {
        for (int k = 0; k < 360; ++k) {
            const double a = 2 * std::numbers::pi * k / 360;
            const double x = c.x + c.radius * std::cos(a);
            const double y = c.y + c.radius * std::sin(a);
            // On the circle as rounding puts it, one step in and out of it, and a pair
            // of the point and a far one.
            features.push_back({{x, y}});
            features.push_back({{std::nextafter(x, c.x), std::nextafter(y, c.y)}});
            features.push_back({{std::nextafter(x, 2 * x - c.x), y}});
            features.push_back({{x, y}, {x + 10 * c.radius, y}});
        }
        // Exactly at the radius along the axes.
        features.push_back({{c.x + c.radius, c.y}});
        features.push_back({{c.x, c.y - c.radius}});
    }
    features.push_back({{4, 5}});  // 3, 4, 5 from (1, 1)
    features.push_back({{-2, -3}});

    GeosHandle geos;
    tractview::test_support::TempFolder folder("mapcomponent");
    const QString where = QString::fromStdString(folder.str());
    std::vector<test::FeatureSpec> single, multi;
    for (std::size_t i = 0; i < features.size(); ++i) {
        const auto& points = features[i];
        if (points.size() == 1) {
            single.push_back({pointWkt(points[0].first, points[0].second), {int(i)}});
        }
        QStringList parts;
        for (const auto& [x, y] : points) {
            parts << QString("(%1 %2)").arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
        }
        multi.push_back({"MULTIPOINT(" + parts.join(",") + ")", {int(i)}});
    }
    test::writeShapefile(where, "single", wkbPoint, {{"ID", OFTInteger}}, single);
    test::writeShapefile(where, "multi", wkbMultiPoint, {{"ID", OFTInteger}}, multi);
    DataConnection connection;
    connection.setDatabase(where);
    ASSERT_TRUE(connection.connect());

    for (const char* name : {"single", "multi"}) {
        SCOPED_TRACE(name);
        FeatureLayer layer;
        layer.setGeoDataset(connection.findGeoDataset(name));
        for (const Circle& c : circles) {
            GEOSGeometry* centre = GEOSGeom_createPointFromXY_r(geos.h, c.x, c.y);
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, centre);
            std::vector<std::uint32_t> expected;
            std::uint32_t record = 0;
            for (const auto& points : features) {
                if (points.size() > 1 && std::string(name) == "single") {
                    continue;
                }
                GEOSGeometry* feature = nullptr;
                if (points.size() == 1) {
                    feature =
                        GEOSGeom_createPointFromXY_r(geos.h, points[0].first, points[0].second);
                } else {
                    std::vector<GEOSGeometry*> parts;
                    for (const auto& [x, y] : points) {
                        parts.push_back(GEOSGeom_createPointFromXY_r(geos.h, x, y));
                    }
                    feature = GEOSGeom_createCollection_r(geos.h, GEOS_MULTIPOINT, parts.data(),
                                                          unsigned(parts.size()));
                }
                if (GEOSPreparedDistanceWithin_r(geos.h, prepared, feature, c.radius) == 1) {
                    expected.push_back(record);
                }
                GEOSGeom_destroy_r(geos.h, feature);
                ++record;
            }
            const std::vector<std::uint32_t> found =
                layer.SearchByDistance(Shape::point(c.x, c.y), c.radius, "")->features();
            EXPECT_EQ(found, expected) << "radius " << c.radius;
            // Neither everything nor nothing: the limit runs through the points.
            EXPECT_FALSE(expected.empty());
            EXPECT_LT(expected.size(), record);
            GEOSPreparedGeom_destroy_r(geos.h, prepared);
            GEOSGeom_destroy_r(geos.h, centre);
        }
    }
}

}  // namespace
}  // namespace mapcomponent
