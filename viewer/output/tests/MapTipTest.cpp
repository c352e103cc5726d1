/*
 * Tests MapTip, which shows a box with attribute text of the feature under the pointer once the
 * pointer has rested. The tests drive the timer by hand: MouseMove gives the timer an interval of
 * 100 to start it, each call of Timer() is one tick, and an interval of 0 means it has stopped.
 * The fixture writes two shapefiles into a temporary folder, loads them as layers, and places a
 * 200 x 200 pixel map at an offset in a window, with the tip's box and label as siblings of the
 * map. The cases cover when the tip shows and hides, the text built from Field1 and Field2, the
 * pick distance for points, and the box's place and size.
 */
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QLabel>
#include <QTemporaryDir>

#include "platform/ui/Twips.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"
#include "viewer/output/MapTip.h"
#include "viewer/output/tests/OutputTestSupport.h"

namespace tractview::output {
namespace {

// The tip's timer as the tests drive it: ticks are calls of MapTip::Timer().
class FakeTimer : public TipTimer {
  public:
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override { interval_ = milliseconds; }

  private:
    // Starts at 0, so before any move the timer reads as stopped.
    int interval_ = 0;
};

// A window holding a map of (0, 0)-(100, 100) at an offset, with a polygon layer (two
// squares: NAME "North" / KIND "gold", NAME "" / KIND "copper") and a point layer.
class MapTipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureApplication();
        ASSERT_TRUE(dir.isValid());
        using mapcomponent::test::writeShapefile;
        // North covers x 0..50, y 50..100 and the unnamed copper square covers x 50..100, y 0..50.
        // So (20, 80) hits North, (70, 20) hits copper and (20, 20) hits neither.
        writeShapefile(dir.path(), "zones", wkbPolygon, {{"NAME", OFTString}, {"KIND", OFTString}},
                       {{"POLYGON ((0 50, 50 50, 50 100, 0 100, 0 50))", {"North", "gold"}},
                        {"POLYGON ((50 0, 100 0, 100 50, 50 50, 50 0))", {"", "copper"}}});
        writeShapefile(dir.path(), "sites", wkbPoint, {{"NAME", OFTString}},
                       {{"POINT (25 25)", {"Mine"}}});
        mapcomponent::DataConnection connection;
        // The connection's database is the temporary folder, and findGeoDataset looks up each
        // shapefile by its name.
        connection.setDatabase(dir.path());
        ASSERT_TRUE(connection.connect());
        zones->setGeoDataset(connection.findGeoDataset("zones"));
        sites->setGeoDataset(connection.findGeoDataset("sites"));

        window.resize(400, 400);
        map = new mapcomponent::Map(&window);
        // The map sits at (30, 40) in the window, which is why the box position test adds
        // map->pos(); 100 map units over 200 pixels gives 2 pixels per unit.
        map->setGeometry(30, 40, 200, 200);
        map->setExtent({0, 100, 100, 0});
        box = new QWidget(&window);
        label = new QLabel(box);
        // The tip is given the map, the fake timer, the box and the label before a layer is set;
        // Field1 names the attribute shown first.
        tip.Initialize(map, &timer, box, label);
        tip.SetLayer(zones);
        tip.Field1 = "NAME";
    }

    // Twips over the map of a map point.
    QPointF at(double x, double y) { return map->FromMapPoint({x, y}); }
    // One move and then one tick. When the timer was stopped before the move, that tick finds the
    // pointer still and shows the tip.
    void rest(QPointF p) {
        tip.MouseMove(p.x(), p.y());
        tip.Timer();
    }

    QTemporaryDir dir;
    std::shared_ptr<mapcomponent::FeatureLayer> zones =
        std::make_shared<mapcomponent::FeatureLayer>();
    std::shared_ptr<mapcomponent::FeatureLayer> sites =
        std::make_shared<mapcomponent::FeatureLayer>();
    QWidget window;
    mapcomponent::Map* map = nullptr;
    QWidget* box = nullptr;
    QLabel* label = nullptr;
    FakeTimer timer;
    MapTip tip;
};

TEST_F(MapTipTest, ShowsOnlyAfterThePointerRestedForOneTick) {
    EXPECT_TRUE(box->isHidden());
    const QPointF p = at(20, 80);
    tip.MouseMove(p.x(), p.y());
    // The first move only starts the timer, at 100 ms; nothing is shown yet.
    EXPECT_EQ(timer.interval(), 100);
    EXPECT_TRUE(box->isHidden());

    // A move while the timer runs hides the tip, and the next tick only notes the move.
    const QPointF q = at(22, 78);
    tip.MouseMove(q.x(), q.y());
    tip.Timer();
    EXPECT_EQ(timer.interval(), 100);
    EXPECT_TRUE(box->isHidden());

    // A tick with no move since the previous tick shows the tip and stops the timer.
    tip.Timer();
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(label->text(), "North");

    // Moving again hides nothing until the timer runs; then any move hides the tip.
    const QPointF r = at(70, 20);
    tip.MouseMove(r.x(), r.y());
    EXPECT_FALSE(box->isHidden());
    // The first move after the tip shows starts the timer again; a second move while it runs hides
    // the tip.
    tip.MouseMove(r.x() + 15, r.y());
    EXPECT_TRUE(box->isHidden());
}

TEST_F(MapTipTest, TextsOfTheFeatureUnderThePointer) {
    struct Case {
        double x, y;
        QString field2;
        QString shown;  // empty: no tip
    };
    // With Field2 the text becomes "first - second". An empty NAME shows as "Unknown". A Field2
    // naming a missing attribute leaves only the first text, and a point outside both squares
    // gives no tip.
    const Case cases[] = {
        {20, 80, "", "North"},        {20, 80, "KIND", "North - gold"},
        {70, 20, "", "Unknown"},      {70, 20, "KIND", "Unknown - copper"},
        {20, 80, "MISSING", "North"}, {20, 20, "", ""},  // no polygon there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Each case starts hidden, so a tip left over from the previous case cannot pass the
        // visibility check.
        box->hide();
        tip.Field2 = c.field2;
        rest(at(c.x, c.y));
        EXPECT_EQ(box->isHidden(), c.shown.isEmpty());
        if (!c.shown.isEmpty())
            EXPECT_EQ(label->text(), c.shown);
    }
}

TEST_F(MapTipTest, PointsAreFoundWithin100TwipsOfThePointer) {
    tip.SetLayer(sites);
    const QPointF site = at(25, 25);
    // 90 twips to the right of the site is within the 100-twip pick distance; 200 twips is not,
    // and the tip hides.
    rest({site.x() + 90, site.y()});
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(label->text(), "Mine");
    rest({site.x() + 200, site.y()});
    EXPECT_TRUE(box->isHidden());
}

TEST_F(MapTipTest, TheBoxStands290TwipsBelowThePointerAndFitsTheLabel) {
    const QPointF p = at(20, 80);
    rest(p);
    // The box's top-left is the pointer converted to pixels, moved down by 290 twips, taken
    // relative to the window through the map's position.
    const QPoint pointer(int(std::lround(ui::twipsToPixelsX(p.x()))),
                         int(std::lround(ui::twipsToPixelsY(p.y() + 290))));
    EXPECT_EQ(box->pos(), map->pos() + pointer);
    // The box is 100 twips wider and 10 twips taller than the label, and the label sits 50 twips
    // in from the box's left edge.
    EXPECT_EQ(box->width(), label->width() + int(std::lround(ui::twipsToPixelsX(100))));
    EXPECT_EQ(box->height(), label->height() + int(std::lround(ui::twipsToPixelsY(10))));
    EXPECT_EQ(label->x(), int(std::lround(ui::twipsToPixelsX(50))));
}

TEST_F(MapTipTest, WithoutATipLayerTicksDoNothing) {
    tip.SetLayer(nullptr);
    rest(at(20, 80));
    // With no layer the tick shows nothing and the timer keeps running at 100.
    EXPECT_EQ(timer.interval(), 100);
    EXPECT_TRUE(box->isHidden());
}

}  // namespace
}  // namespace tractview::output
