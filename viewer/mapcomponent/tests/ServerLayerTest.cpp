// A layer on a throw-away PostGIS server, loaded from a real shapefile and checked
// against that shapefile: what a drawing pass reads of it, how Esc stops that read, and
// what an open layer does when its server goes away.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <optional>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/SpatialSearch.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

// Each test gets a fresh server loaded from the shared deposits shapefile, a layer on its table,
// and a twin layer on the shapefile itself, so every answer of the server layer is checked against
// the twin's.
class ServerLayerTest : public ::testing::Test {
  protected:
    // A missing data folder or a server that cannot start skips the test; a failed load, plugin
    // registration or connection fails it.
    void SetUp() override {
        test::ensureApplication();
        shapefile_ = test::testDataFolder() + "/conus/deposits_conus.shp";
        if (test::testDataFolder().isEmpty() || !QFileInfo::exists(shapefile_)) {
            GTEST_SKIP() << "the shared test data (gis/conus/deposits_conus.shp) is not here";
        }
        if (!server_.start()) {
            GTEST_SKIP() << "no throw-away PostgreSQL server could start here";
        }
        ASSERT_TRUE(server_.load(shapefile_, "deposits"));
        ASSERT_TRUE(plugins_.add("libkovasrc80.so")) << plugins_.error().toStdString();
        // The server's data source name is what a DataConnection takes as its database.
        name_ = server_.dataSourceName();

        DataConnection server;
        server.setDatabase(name_);
        ASSERT_TRUE(server.connect()) << server.lastError().toStdString();
        // The table appears under the name "deposits.geom.Points", which layerOn uses both as the
        // layer name and to find the dataset.
        EXPECT_TRUE(server.geoDatasetNames().contains("deposits.geom.Points"));
        layer_ = layerOn(server, "deposits.geom.Points");
        DataConnection folder;
        folder.setDatabase(QFileInfo(shapefile_).path());
        ASSERT_TRUE(folder.connect());
        twin_ = layerOn(folder, "deposits_conus");
    }

    // Both layers get the same symbol, dark blue points of size 3, so their drawings can be
    // compared pixel for pixel.
    static std::shared_ptr<FeatureLayer> layerOn(const DataConnection& connection,
                                                 const QString& name) {
        auto layer = std::make_shared<FeatureLayer>();
        layer->setName(name);
        layer->setGeoDataset(connection.findGeoDataset(name));
        layer->symbol().color = rgbColor(0, 0, 200);
        layer->symbol().size = 3;
        return layer;
    }

    // Draws the layer alone on a 400 by 250 map, by default over the twin's extent so that both
    // layers share a window. It returns a deep copy of the picture, which stays valid after the
    // local map is gone.
    QImage drawn(const std::shared_ptr<FeatureLayer>& layer, std::optional<Rectangle> extent = {}) {
        Map map;
        map.resize(400, 250);
        map.Layers().add(layer);
        map.setExtent(extent.value_or(twin_->extent()));
        map.Refresh();
        return map.picture().copy();
    }

    // A picture counts as blank only when every pixel is opaque white, 0xffffffff.
    static bool blank(const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != 0xffffffff) {
                    return false;
                }
            }
        }
        return true;
    }

    // The west quarter of the deposits.
    Rectangle westQuarter() const {
        Rectangle west = twin_->extent();
        // For a width of 400 the right edge moves to left + 100.
        west.right = west.left + west.width() / 4;
        return west;
    }

    QString shapefile_;
    test::ThrowAwayServer server_;
    test::PluginRegistry plugins_;
    QString name_;
    std::shared_ptr<FeatureLayer> layer_;
    std::shared_ptr<FeatureLayer> twin_;
};

TEST_F(ServerLayerTest, AServerLayerAnswersAsItsShapefileDoes) {
    ASSERT_NE(layer_->geoDataset(), nullptr);
    // The server dataset has no file behind it, unlike the twin.
    EXPECT_FALSE(layer_->geoDataset()->hasFile());
    EXPECT_EQ(layer_->shapeType(), PointShape);
    const int count = twin_->Records()->count();
    ASSERT_GT(count, 1000);
    EXPECT_EQ(layer_->Records()->count(), count);
    // The server keeps extents in single precision, rounded outwards.
    const double slack = twin_->extent().width() * 1e-6;
    EXPECT_NEAR(layer_->extent().left, twin_->extent().left, slack);
    EXPECT_NEAR(layer_->extent().top, twin_->extent().top, slack);

    const QImage ours = drawn(layer_);
    EXPECT_TRUE(ours == drawn(twin_));
    // A non-zero centre pixel shows the picture was painted at all, so two equally unpainted
    // images cannot pass.
    EXPECT_NE(ours.pixel(ours.width() / 2, ours.height() / 2), 0u);

    const Rectangle full = twin_->extent();
    const Shape window = Shape::fromRectangle(westQuarter());
    // For each method the window must catch some features, and the server must match the twin both
    // with and without an attribute filter.
    for (int method : {ExtentOverlap, AreaIntersect, ContainedBy, CentroidInPolygon}) {
        SCOPED_TRACE(method);
        const int expected = twin_->SearchShape(window, method, {})->count();
        EXPECT_GT(expected, 0);
        EXPECT_EQ(layer_->SearchShape(window, method, "STATE = 'Nevada'")->count(),
                  twin_->SearchShape(window, method, "STATE = 'Nevada'")->count());
        EXPECT_EQ(layer_->SearchShape(window, method, {})->count(), expected);
    }
    const Point c = full.center();
    // The radius 300000 is in map units about the centre of the full extent.
    EXPECT_EQ(layer_->SearchByDistance(Shape::point(c.X, c.Y), 300000, {})->count(),
              twin_->SearchByDistance(Shape::point(c.X, c.Y), 300000, {})->count());

    const int nevada = twin_->SearchExpression("STATE = 'Nevada'")->count();
    ASSERT_GT(nevada, 0);
    EXPECT_EQ(layer_->SearchExpression("STATE = 'Nevada'")->count(), nevada);
    const auto ours_stats = layer_->Records()->calculateStatistics("DT_CONF");
    const auto twin_stats = twin_->Records()->calculateStatistics("DT_CONF");
    // Both sides must give DT_CONF statistics before their count and mean are compared.
    ASSERT_TRUE(ours_stats && twin_stats);
    EXPECT_EQ(ours_stats->Count, twin_stats->Count);
    EXPECT_NEAR(ours_stats->Mean, twin_stats->Mean, 1e-9);

    // Record by record, the same values in the same order.
    RecordSetPtr a = layer_->SearchExpression("STATE = 'Nevada'");
    RecordSetPtr b = twin_->SearchExpression("STATE = 'Nevada'");
    // The loop stops at whichever set ends first; the Nevada counts compared above make both end
    // together.
    for (a->moveFirst(), b->moveFirst(); !a->eof() && !b->eof(); a->moveNext(), b->moveNext()) {
        ASSERT_EQ(a->Fields("SITE_ID")->valueAsString(), b->Fields("SITE_ID")->valueAsString());
        ASSERT_EQ(a->shape().X(), b->shape().X());
    }
}

TEST_F(ServerLayerTest, ADrawingPassReadsOnlyTheFeaturesInItsWindow) {
    const Rectangle west = westQuarter();
    // Brute force over the shapefile: the features whose extent meets the window.
    std::shared_ptr<const FeatureStore> all = twin_->store();
    // The SITE_ID values of the shapefile's store, indexed by feature number.
    const std::vector<QVariant>& allIds = all->column(all->fieldIndex("SITE_ID"));
    QStringList expected;
    for (std::uint32_t f = 0; f < all->featureCount(); ++f) {
        // Features without geometry are skipped; the others are kept when their bounding box meets
        // the window.
        if (all->hasGeometry(f) && all->box(f).intersects(toBox(west))) {
            expected << allIds[f].toString();
        }
    }
    // These bounds make the window a real filter: more than 100 features fall in it, but not all
    // of them.
    ASSERT_GT(expected.size(), 100);
    ASSERT_LT(expected.size(), int(all->featureCount()));

    QString error;
    std::shared_ptr<const FeatureStore> shown =
        layer_->geoDataset()->featuresIn({west, {"SITE_ID"}, {}}, &error);
    ASSERT_NE(shown, nullptr) << error.toStdString();
    QStringList found;
    const std::vector<QVariant>& ids = shown->column(shown->fieldIndex("SITE_ID"));
    for (std::uint32_t f = 0; f < shown->featureCount(); ++f) {
        found << ids[f].toString();
    }
    // Sorting both lists compares them as sets of ids, whatever order each source returns them in.
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);

    // Drawn at that window, the server layer and its shapefile give the same pixels.
    const QImage ours = drawn(layer_, west);
    EXPECT_FALSE(blank(ours));
    EXPECT_TRUE(ours == drawn(twin_, west));
}

TEST_F(ServerLayerTest, EscapeStopsTheServerReadAndTheNextPassDrawsAll) {
    Map map;
    map.resize(400, 250);
    map.Layers().add(layer_);
    map.setExtent(twin_->extent());
    map.setRedrawBatch(50);  // Esc is seen after 50 rows
    bool canceled = false;
    // Each layer draw posts an Esc key press to the map, which it sees while the server rows are
    // being read.
    const auto esc = QObject::connect(&map, &Map::beforeLayerDraw, [&] {
        QCoreApplication::postEvent(
            &map, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    QObject::connect(&map, &Map::drawingCanceled, [&] { canceled = true; });
    map.Refresh();
    EXPECT_TRUE(canceled);
    EXPECT_TRUE(blank(map.picture()));  // stopped while the rows came in
    // With the Esc hook gone, the next Refresh must run to the end and match the shapefile's
    // drawing.
    QObject::disconnect(esc);
    canceled = false;
    map.Refresh();
    EXPECT_FALSE(canceled);
    EXPECT_TRUE(map.picture() == drawn(twin_));  // the connection survived the stop
}

TEST_F(ServerLayerTest, AStoppedServerGivesAMessageAndAnEmptyLayerNotAHang) {
    // The records are counted while the server is still up.
    ASSERT_EQ(layer_->Records()->count(), twin_->Records()->count());
    Map map;
    map.resize(400, 250);
    map.Layers().add(layer_);
    map.setExtent(twin_->extent());
    // The picture must show features before the server stops, so a blank one afterwards comes from
    // the failure.
    ASSERT_FALSE(blank(map.picture()));
    QStringList failures;
    // Each failed layer draw reports the layer's index in the map, its name and a message, which
    // must not be empty.
    QObject::connect(&map, &Map::layerDrawFailed,
                     [&](int index, const QString& layer, const QString& message) {
                         EXPECT_EQ(index, 0);
                         EXPECT_FALSE(message.isEmpty());
                         failures << layer;
                     });
    // The clock starts once the server is stopped, and every call below must finish within 30
    // seconds in total.
    server_.stop();
    const auto started = std::chrono::steady_clock::now();
    // Attributes not read yet come back null; a query finds nothing.
    RecordSetPtr records = layer_->Records();
    records->moveFirst();
    EXPECT_FALSE(records->Fields("NAME")->Value().isValid());
    EXPECT_EQ(layer_->SearchExpression("STATE = 'Nevada'")->count(), 0);
    // A pass draws the layer empty and says why; so does an export.
    map.Refresh();
    EXPECT_EQ(failures, QStringList({"deposits.geom.Points"}));
    EXPECT_TRUE(blank(map.picture()));
    QTemporaryDir folder;
    // The export still succeeds, and it adds a second failure report for the layer.
    EXPECT_TRUE(map.exportMap(0, folder.filePath("map.png"), 1));
    EXPECT_EQ(failures.size(), 2);
    DataConnection again;
    again.setDatabase(name_);
    // A new connection to the same name fails and leaves an error text.
    EXPECT_FALSE(again.connect());
    EXPECT_FALSE(again.lastError().isEmpty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

}  // namespace
}  // namespace mapcomponent
