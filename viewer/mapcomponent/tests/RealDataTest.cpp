#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

// The shared public data: counties and states of the conterminous US in Albers metres.
class RealDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test::testDataFolder();
        if (folder_.isEmpty()) {
            GTEST_SKIP() << "TRACTVIEW_TESTDATA has no gis folder";
        }
        connection_.setDatabase(folder_ + "/conus");
        ASSERT_TRUE(connection_.connect());
    }

    std::shared_ptr<FeatureLayer> layer(const QString& name) {
        auto l = std::make_shared<FeatureLayer>();
        l->setName(name);
        GeoDatasetPtr dataset = connection_.findGeoDataset(name);
        EXPECT_TRUE(dataset) << name.toStdString();
        if (dataset) {
            dataset->setAllowSharing(true);
            l->setGeoDataset(dataset);
        }
        return l;
    }

    QString folder_;
    DataConnection connection_;
};

TEST_F(RealDataTest, FindsTheCountyUnderAPointAndItsNeighbours) {
    auto counties = layer("counties_conus");
    EXPECT_EQ(counties->shapeType(), 23);
    EXPECT_EQ(counties->Records()->count(), 3108);
    // Austin, Texas, in Albers metres: Travis county.
    const RecordSetPtr found = counties->SearchShape(Shape::point(-167148, 800876), 12, "");
    ASSERT_EQ(found->count(), 1);
    EXPECT_EQ(found->Fields("NAME")->valueAsString(), "Travis");
    EXPECT_EQ(found->Fields("STUSPS")->valueAsString(), "TX");
    // Its neighbours share an edge with it; the county itself is among them.
    const RecordSetPtr around = counties->SearchShape(*found, 6, "STUSPS = 'TX'");
    EXPECT_GE(around->count(), 6);
    EXPECT_LE(around->count(), 10);
    // The same search with a where clause on another state finds nothing.
    EXPECT_EQ(counties->SearchShape(*found, 6, "STUSPS = 'ME'")->count(), 0);
}

TEST_F(RealDataTest, SharedDataSetsReadTheFileOnce) {
    auto a = layer("states_conus");
    auto b = layer("states_conus");
    EXPECT_EQ(a->store().get(), b->store().get());
    const auto stats = a->Records()->calculateStatistics("STATEFP");
    EXPECT_FALSE(stats);  // a text field has no statistics
}

TEST_F(RealDataTest, DrawsStatesOverReliefAndDepositsOnTop) {
    Map map;
    map.resize(320, 200);
    auto relief = std::make_shared<ImageLayer>();
    ASSERT_TRUE(relief->setFile(folder_ + "/conus/relief_conus.tif"));
    map.Layers().add(relief);
    auto states = layer("states_conus");
    states->symbol().style = 1;  // outlines over the relief
    map.Layers().add(states);
    auto deposits = layer("deposits_conus");
    deposits->symbol().color = rgbColor(255, 0, 0);
    deposits->symbol().size = 3;
    map.Layers().add(deposits);
    map.setExtent(map.fullExtent());
    int red = 0, coloured = 0;
    const QImage& picture = map.picture();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            red += p == qRgb(255, 0, 0);
            coloured += p != qRgb(255, 255, 255);
        }
    }
    EXPECT_GT(red, 500);
    EXPECT_GT(coloured, picture.width() * picture.height() / 2);  // the relief fills the frame

    // The PNG with a world file covers the same ground as the GeoTIFF.
    ImageLayer png;
    ASSERT_TRUE(png.setFile(folder_ + "/conus/relief_conus.png"));
    EXPECT_EQ(png.extent(), relief->extent());
}

}  // namespace
}  // namespace mapcomponent
