// The drawing pass on its own, with no window: what a picture holds, how a pass is
// cancelled, and how a layer that cannot read its data is reported while the others draw.
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QStringList>
#include <QTemporaryDir>

#include "viewer/mapcomponent/DrawContext.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/MapRenderJob.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

constexpr QRgb kWhite = 0xffffffff;

// A layer whose data source is gone: it says so and draws nothing.
class UnreadableLayer : public Layer {
  public:
    int LayerType() const override { return 0; }
    Rectangle extent() const override { return Rectangle::none(); }
    void draw(DrawContext& ctx) override { ctx.fail(QStringLiteral("the server went away")); }
};

// Three layers over x 0..20, y 0..10, drawn 200 x 100 pixels: "left" (red, x 0..10),
// "right" (green, x 10..20) and one dot (blue) at (18, 2), many times over.
class MapRenderJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureApplication();
        ASSERT_TRUE(dir_.isValid());
        test::writeShapefile(dir_.path(), "left", wkbPolygon, {{"NAME", OFTString}},
                             {{"POLYGON((0 0,0 10,10 10,10 0,0 0))", {"L"}}});
        test::writeShapefile(dir_.path(), "right", wkbPolygon, {{"NAME", OFTString}},
                             {{"POLYGON((10 0,10 10,20 10,20 0,10 0))", {"R"}}});
        std::vector<test::FeatureSpec> dots(50, {"POINT(18 2)", {1.0}});
        test::writeShapefile(dir_.path(), "dots", wkbPoint, {{"V", OFTReal}}, dots);
        connection_.setDatabase(dir_.path());
        ASSERT_TRUE(connection_.connect());
        add("left", rgbColor(255, 0, 0));
        add("right", rgbColor(0, 128, 0));
        add("dots", rgbColor(0, 0, 255));  // index 0: drawn last
        settings_.view = MapView(Rectangle(0, 10, 20, 0), QSize(200, 100));
    }

    void add(const QString& data, Color color) {
        auto layer = std::make_shared<FeatureLayer>();
        layer->setName(data);
        layer->setGeoDataset(connection_.findGeoDataset(data));
        layer->symbol().color = color;
        layer->symbol().outline = false;
        layer->symbol().size = 6;
        layers_.add(layer);
    }

    QTemporaryDir dir_;
    DataConnection connection_;
    LayerList layers_;
    MapRenderJob::Settings settings_;
};

TEST_F(MapRenderJobTest, APassDrawsEveryLayerIntoItsPicture) {
    MapRenderJob job(layers_, settings_);
    QStringList events;
    QObject::connect(&job, &MapRenderJob::layerStarting,
                     [&](int i) { events << QString("start %1").arg(i); });
    QObject::connect(&job, &MapRenderJob::layerFinished, [&](int i, bool canceled) {
        events << QString("end %1 %2").arg(i).arg(canceled);
    });
    QObject::connect(&job, &MapRenderJob::finished, [&] { events << "finished"; });
    EXPECT_EQ(job.image().pixel(50, 50), kWhite);  // the background until it runs
    job.start();
    EXPECT_EQ(events, QStringList({"start 2", "end 2 0", "start 1", "end 1 0", "start 0", "end 0 0",
                                   "finished"}));
    EXPECT_FALSE(job.isActive());
    EXPECT_FALSE(job.isCanceled());
    EXPECT_TRUE(job.errors().empty());
    EXPECT_EQ(job.image().pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(job.image().pixel(150, 50), qRgb(0, 128, 0));
    EXPECT_EQ(job.image().pixel(180, 80), qRgb(0, 0, 255));
}

TEST_F(MapRenderJobTest, CancellingStopsTheLayerAtItsNextCheckpointAndSkipsTheRest) {
    struct Case {
        const char* name;
        int cancelAt;  // layer index whose start cancels; -1: the checkpoint does
        QStringList events;
        QRgb left, right, dot;
    };
    const Case cases[] = {
        {"before a layer", 1, {"end 2 0", "end 1 1", "canceled"}, qRgb(255, 0, 0), kWhite, kWhite},
        {"between features",
         -1,
         {"end 2 0", "end 1 0", "end 0 1", "canceled"},
         qRgb(255, 0, 0),
         qRgb(0, 128, 0),
         qRgb(0, 128, 0)},  // "right" without the dot over it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings_.batchSize = 1;
        MapRenderJob job(layers_, settings_);
        QStringList events;
        QObject::connect(&job, &MapRenderJob::layerStarting, [&](int i) {
            if (i == c.cancelAt) {
                job.cancel();
            }
        });
        QObject::connect(&job, &MapRenderJob::layerFinished, [&](int i, bool canceled) {
            events << QString("end %1 %2").arg(i).arg(canceled);
        });
        QObject::connect(&job, &MapRenderJob::canceled, [&] { events << "canceled"; });
        int checkpoints = 0;
        // The third checkpoint falls in the dots layer: polygons take one each.
        job.setCheckpoint([&] {
            if (c.cancelAt < 0 && ++checkpoints == 3) {
                job.cancel();
            }
        });
        job.start();
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(job.isCanceled());
        EXPECT_EQ(job.image().pixel(50, 50), c.left);
        EXPECT_EQ(job.image().pixel(150, 50), c.right);
        EXPECT_EQ(job.image().pixel(180, 80), c.dot);
    }
}

TEST_F(MapRenderJobTest, AnUnreadableLayerIsReportedAndThePassGoesOn) {
    auto gone = std::make_shared<UnreadableLayer>();
    gone->setName("server deposits");
    layers_.add(gone);  // index 0, drawn last; the others move down one
    MapRenderJob job(layers_, settings_);
    job.start();
    ASSERT_EQ(job.errors().size(), 1u);
    EXPECT_EQ(job.errors()[0].index, 0);
    EXPECT_EQ(job.errors()[0].layer, "server deposits");
    EXPECT_EQ(job.errors()[0].message, "the server went away");
    EXPECT_FALSE(job.isCanceled());
    EXPECT_EQ(job.image().pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(job.image().pixel(180, 80), qRgb(0, 0, 255));
}

}  // namespace
}  // namespace mapcomponent
