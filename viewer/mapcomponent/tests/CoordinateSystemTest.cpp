// Layers in another coordinate system than their map's: shapefiles moved into the
// map's system when read, images warped, unknown systems left as they are.
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/RecordSet.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;

class CoordinateSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureApplication();
        ASSERT_TRUE(dir_.isValid());
    }

    // Draws the image of writeGeographicImage() warped into Albers in several views.
    void expectBlueDegreeInEachView(const QString& file);

    QTemporaryDir dir_;
    const CoordinateSystem conus_ = CoordinateSystem::fromText("EPSG:5070");
};

TEST_F(CoordinateSystemTest, TextsNameSystemsOrNothing) {
    EXPECT_TRUE(conus_.isKnown());
    EXPECT_EQ(conus_.name(), "NAD83 / Conus Albers");
    EXPECT_TRUE(conus_.isSame(CoordinateSystem::fromText(conus_.wkt())));
    EXPECT_FALSE(conus_.isSame(CoordinateSystem::fromText("EPSG:4326")));
    for (const char* text : {"", "  ", "EPSG:999999", "not a system", "/etc/passwd"}) {
        EXPECT_FALSE(CoordinateSystem::fromText(text).isKnown()) << text;
    }
    EXPECT_TRUE(CoordinateSystem().isSame(CoordinateSystem()));
    EXPECT_FALSE(CoordinateSystem().isSame(conus_));
    EXPECT_EQ(CoordinateTransform::between(conus_, conus_), nullptr);
    EXPECT_EQ(CoordinateTransform::between(CoordinateSystem(), conus_), nullptr);
}

// A long run is moved in two threads: every point lands where it lands when moved
// alone, and a point that cannot be moved in either half fails the run.
TEST_F(CoordinateSystemTest, LongRunsMoveAsSinglePoints) {
    const auto transform =
        CoordinateTransform::between(CoordinateSystem::fromText("EPSG:4326"), conus_);
    ASSERT_NE(transform, nullptr);
    constexpr std::size_t kCount = 120001;
    std::vector<double> lonLat(2 * kCount);
    for (std::size_t i = 0; i < kCount; ++i) {
        lonLat[2 * i] = -120 + 50.0 * double(i) / kCount;
        lonLat[2 * i + 1] = 30 + 15.0 * double(i % 97) / 97;
    }
    std::vector<double> moved = lonLat;
    ASSERT_TRUE(transform->apply(moved.data(), kCount));
    for (const std::size_t i : {std::size_t(0), kCount / 2 - 1, kCount / 2, kCount - 1}) {
        double alone[2] = {lonLat[2 * i], lonLat[2 * i + 1]};
        ASSERT_TRUE(transform->apply(alone, 1));
        EXPECT_DOUBLE_EQ(moved[2 * i], alone[0]) << i;
        EXPECT_DOUBLE_EQ(moved[2 * i + 1], alone[1]) << i;
    }
    for (const std::size_t bad : {std::size_t(10), kCount - 10}) {
        std::vector<double> withPole = lonLat;
        withPole[2 * bad + 1] = 91;  // beyond the pole
        EXPECT_FALSE(transform->apply(withPole.data(), kCount)) << bad;
    }
}

TEST_F(CoordinateSystemTest, GeographicImageLinesUpOverAnAlbersMap) {
    const QString file = dir_.filePath("relief.tif");
    test::writeGeographicImage(file);
    auto image = std::make_shared<ImageLayer>();
    ASSERT_TRUE(image->setFile(file, conus_));
    EXPECT_EQ(image->coordinateSystem().name(), "WGS 84");
    // The warped image covers the Albers places of its corners, to within a pixel.
    const Rectangle extent = image->extent();
    const double slackX = 0.01 * extent.width(), slackY = 0.01 * extent.height();
    for (const Point corner :
         {test::conusAlbers(-100, 35), test::conusAlbers(-90, 35), test::conusAlbers(-100, 45)}) {
        EXPECT_TRUE(extent.left - slackX <= corner.X && corner.X <= extent.right + slackX)
            << corner.X;
        EXPECT_TRUE(extent.bottom - slackY <= corner.Y && corner.Y <= extent.top + slackY)
            << corner.Y;
    }

    Map map;
    map.resize(200, 200);
    map.Layers().add(image);
    map.setExtent(extent);
    map.Refresh();
    const auto pixelAt = [&](Point at) {
        const QPointF p = map.view().toPixel(at.X, at.Y);
        return map.picture().pixel(int(p.x()), int(p.y()));
    };
    // The blue degree, in its Albers place.
    EXPECT_EQ(pixelAt(test::conusAlbers(-94.5, 40.5)), kBlue);
    EXPECT_EQ(pixelAt(test::conusAlbers(-97.5, 40.5)), kRed);
    EXPECT_EQ(pixelAt(test::conusAlbers(-92.5, 37.5)), kRed);
    // Meridians meet towards the north: west of the image's north-west corner, inside
    // the warped rectangle, lies nothing of the image, and that stays transparent.
    const Point northWest = test::conusAlbers(-100, 45);
    const Point southWest = test::conusAlbers(-100, 35);
    ASSERT_GT(northWest.X - southWest.X, 0.04 * extent.width());
    const Point outside{northWest.X - (northWest.X - southWest.X) / 2, northWest.Y - slackY};
    EXPECT_EQ(pixelAt(outside), kWhite);
}

// Each view warps only what it shows, at its own resolution: zoomed in, panned, drawn
// smaller, and back to a view drawn before, the blue degree stays in its Albers place.
// An image of palette indexes keeps its colours.
TEST_F(CoordinateSystemTest, WarpedImageFollowsEachView) {
    for (const bool paletted : {false, true}) {
        SCOPED_TRACE(paletted ? "palette" : "three bands");
        const QString file = dir_.filePath(paletted ? "palette.tif" : "relief.tif");
        test::writeGeographicImage(file, paletted);
        expectBlueDegreeInEachView(file);
    }
}

void CoordinateSystemTest::expectBlueDegreeInEachView(const QString& file) {
    auto image = std::make_shared<ImageLayer>();
    ASSERT_TRUE(image->setFile(file, conus_));
    const Rectangle whole = image->extent();
    const Point blue = test::conusAlbers(-94.5, 40.5);
    const Point red = test::conusAlbers(-95.5, 40.5);  // a degree west of the blue one
    const double degree = test::conusAlbers(-94, 40.5).X - test::conusAlbers(-95, 40.5).X;
    const auto around = [&](Point centre, double halfWidth) {
        return Rectangle(centre.X - halfWidth, centre.Y + halfWidth, centre.X + halfWidth,
                         centre.Y - halfWidth);
    };
    struct Case {
        const char* name;
        Rectangle view;
        int size;
    };
    const Case cases[] = {
        {"whole image", whole, 200},
        {"zoomed on the blue degree", around(blue, 1.5 * degree), 300},
        {"panned half a degree", around(Point{blue.X + degree / 2, blue.Y}, 1.5 * degree), 300},
        {"drawn small", whole, 60},
        {"the whole image again", whole, 200},
    };
    Map map;
    map.Layers().add(image);
    for (const Case& c : cases) {
        map.resize(c.size, c.size);
        map.setExtent(c.view);
        map.Refresh();
        const auto pixelAt = [&](Point at) {
            const QPointF p = map.view().toPixel(at.X, at.Y);
            return map.picture().pixel(int(p.x()), int(p.y()));
        };
        EXPECT_EQ(pixelAt(blue), kBlue) << c.name;
        EXPECT_EQ(pixelAt(red), kRed) << c.name;
    }
}

TEST_F(CoordinateSystemTest, ImageKeepsItsOwnCoordinatesWithoutATarget) {
    const QString file = dir_.filePath("relief.tif");
    test::writeGeographicImage(file);
    ImageLayer image;
    ASSERT_TRUE(image.setFile(file));
    const Rectangle extent = image.extent();
    EXPECT_DOUBLE_EQ(extent.left, -100);
    EXPECT_DOUBLE_EQ(extent.top, 45);
    EXPECT_DOUBLE_EQ(extent.right, -90);
    EXPECT_DOUBLE_EQ(extent.bottom, 35);
}

TEST_F(CoordinateSystemTest, GeographicFeaturesAreFoundAtTheirAlbersPlaces) {
    test::writeShapefile(
        dir_.path(), "sites", wkbPoint, {{"NAME", OFTString}},
        {{"POINT(-105 40)", {"Denver"}},
         {"POINT(-90 91)", {"Beyond the pole"}},  // cannot be moved: kept without geometry
         {"POINT(-77 39)", {"Washington"}}},
        "EPSG:4326");
    test::writeShapefile(dir_.path(), "plain", wkbPoint, {{"NAME", OFTString}},
                         {{"POINT(-105 40)", {"As stored"}}});
    DataConnection connection;
    connection.setDatabase(dir_.path());
    ASSERT_TRUE(connection.connect());

    const auto sites = connection.findGeoDataset("sites");
    ASSERT_NE(sites, nullptr);
    EXPECT_EQ(sites->coordinateSystem().name(), "WGS 84");
    sites->setTargetSystem(conus_);
    FeatureLayer layer;
    layer.setGeoDataset(sites);
    ASSERT_EQ(sites->features()->featureCount(), 3u);
    EXPECT_FALSE(sites->features()->hasGeometry(1));

    const Point denver = test::conusAlbers(-105, 40);
    const Point washington = test::conusAlbers(-77, 39);
    for (const auto& [at, name] :
         {std::pair{denver, "Denver"}, std::pair{washington, "Washington"}}) {
        const auto found = layer.SearchByDistance(Shape::point(at.X, at.Y), 1.0, "");
        ASSERT_EQ(found->count(), 1) << name;
        found->moveFirst();
        EXPECT_EQ(found->Fields("NAME")->valueAsString(), name);
    }
    // Distances come out in the map's metres: about 2,400 km between the two.
    const double apart = std::hypot(denver.X - washington.X, denver.Y - washington.Y);
    EXPECT_EQ(layer.SearchByDistance(Shape::point(denver.X, denver.Y), apart - 1000, "")->count(),
              1);
    EXPECT_EQ(layer.SearchByDistance(Shape::point(denver.X, denver.Y), apart + 1000, "")->count(),
              2);

    // Without a .prj the file's coordinates stay as they are.
    const auto plain = connection.findGeoDataset("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->coordinateSystem().isKnown());
    plain->setTargetSystem(conus_);
    EXPECT_DOUBLE_EQ(plain->features()->extent().left, -105);
}

TEST_F(CoordinateSystemTest, SharedFeaturesAreReadOncePerSystem) {
    test::writeShapefile(dir_.path(), "sites", wkbPoint, {{"NAME", OFTString}},
                         {{"POINT(-105 40)", {"Denver"}}}, "EPSG:4326");
    DataConnection connection;
    connection.setDatabase(dir_.path());
    ASSERT_TRUE(connection.connect());
    const auto inDegrees = connection.findGeoDataset("sites");
    const auto inMetres = connection.findGeoDataset("sites");
    const auto alsoInMetres = connection.findGeoDataset("sites");
    for (const auto& dataset : {inDegrees, inMetres, alsoInMetres}) {
        dataset->setAllowSharing(true);
    }
    inMetres->setTargetSystem(conus_);
    alsoInMetres->setTargetSystem(conus_);
    EXPECT_EQ(inMetres->features(), alsoInMetres->features());
    EXPECT_NE(inDegrees->features(), inMetres->features());
    EXPECT_DOUBLE_EQ(inDegrees->features()->extent().left, -105);
    EXPECT_NEAR(inMetres->features()->extent().left, test::conusAlbers(-105, 40).X, 1e-6);
}

}  // namespace
}  // namespace mapcomponent
