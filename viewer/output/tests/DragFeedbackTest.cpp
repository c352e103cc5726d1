/*
 * Tests DragFeedback, which shows a rectangle being dragged over a map as an inverted outline and
 * turns the drop point back into map units. The fixture renders an empty 200 x 200 pixel map and
 * keeps a copy of that rendered picture. DragStart takes a map rectangle and a start point in
 * twips, DragMove shifts the outline by the pointer's offset from that start, and DragFinish
 * clears the outline and returns the moved rectangle. The tests check the pixels the widget shows
 * at each step and that the map is unchanged afterwards.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/Twips.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/output/DragFeedback.h"
#include "viewer/output/tests/OutputTestSupport.h"

namespace tractview::output {
namespace {

// Must equal the colour given to setBackColor in SetUp, because the tests compare shown pixels
// with it.
const QColor kBackground(10, 200, 30);

// A map of 200 x 200 pixels over (0, 0)-(200, 200): one map unit per pixel.
class DragFeedbackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureApplication();
        map.resize(200, 200);
        map.setBackColor(mapcomponent::rgbColor(10, 200, 30));
        map.setExtent({0, 200, 200, 0});
        map.Refresh();
        // Taken after Refresh, so it holds the rendered map before any outline; copy() makes it an
        // independent image that later drawing cannot change.
        before = map.picture().copy();
    }
    // Twips of a pixel position.
    static QPointF twips(int x, int y) { return {ui::pixelsToTwipsX(x), ui::pixelsToTwipsY(y)}; }
    // Reads the widget as it is grabbed, so the outline drawn on screen is included, unlike
    // map.picture().
    QColor shown(int x, int y) { return map.grab().toImage().pixelColor(x, y); }

    mapcomponent::Map map;
    QImage before;
    DragFeedback drag;
};

TEST_F(DragFeedbackTest, TheOutlineInvertsTheMapAndLeavesItAsItWas) {
    const QPointF start = twips(60, 60);
    // Map y runs upward while pixel y runs downward, so the rectangle (left 40, top 160, right
    // 100, bottom 100) becomes pixel x 40..100 and y 200-160=40 .. 200-100=100.
    drag.DragStart({40, 160, 100, 100}, map, start.x(), start.y());
    EXPECT_EQ(map.MousePointer(), 54);
    ASSERT_TRUE(drag.isDragging());
    EXPECT_EQ(drag.pixelRect(), QRect(QPoint(40, 40), QPoint(100, 100)));
    // Inversion takes 255 minus each channel, so (10, 200, 30) shows as (245, 55, 225).
    const QColor inverted(255 - kBackground.red(), 255 - kBackground.green(),
                          255 - kBackground.blue());
    // (40, 70) lies on the left edge and (70, 100) on the bottom edge; (70, 70) is inside and
    // keeps the background, so only the outline is inverted.
    EXPECT_EQ(shown(40, 70), inverted);
    EXPECT_EQ(shown(70, 100), inverted);
    EXPECT_EQ(shown(70, 70), kBackground);

    const QPointF moved = twips(80, 50);
    drag.DragMove(moved.x(), moved.y());
    // The pointer moved by (+20, -10) pixels, and the outline moves with it from (40, 40)-(100,
    // 100) to (60, 30)-(120, 90).
    EXPECT_EQ(drag.pixelRect(), QRect(QPoint(60, 30), QPoint(120, 90)));
    EXPECT_EQ(shown(40, 70), kBackground);  // the old outline is gone
    EXPECT_EQ(shown(60, 70), inverted);

    drag.DragFinish(map);
    EXPECT_FALSE(drag.isDragging());
    // Both the stored picture and the grabbed widget must match the copy; the grab is converted
    // because its pixel format may differ from the stored image's.
    EXPECT_EQ(map.picture(), before);
    EXPECT_EQ(map.grab().toImage().convertToFormat(before.format()), before);
}

TEST_F(DragFeedbackTest, DropHandsBackTheRectangleWhereItWasDropped) {
    struct Case {
        QPoint from, to;
        mapcomponent::Rectangle expected;
    };
    // Each pixel of pointer movement is one map unit, with y flipped: moving from (60, 60) to (10,
    // 150) is -50 in x and +90 pixels down, so left 40 becomes -10, right becomes 50, top 160
    // becomes 70 and bottom becomes 10.
    const Case cases[] = {
        {{60, 60}, {60, 60}, {40, 160, 100, 100}},  // dropped where it was
        {{60, 60}, {80, 50}, {60, 170, 120, 110}},
        {{60, 60}, {10, 150}, {-10, 70, 50, 10}},
    };
    for (const Case& c : cases) {
        const QPointF from = twips(c.from.x(), c.from.y());
        const QPointF to = twips(c.to.x(), c.to.y());
        drag.DragStart({40, 160, 100, 100}, map, from.x(), from.y());
        drag.DragMove(to.x(), to.y());
        const mapcomponent::Rectangle dropped = drag.DragFinish(map);
        // The tolerance is one pixel in map units: 200 units over 200 pixels gives 1.
        const double pixel = map.Extent().width() / map.width();
        EXPECT_NEAR(dropped.left, c.expected.left, pixel);
        EXPECT_NEAR(dropped.top, c.expected.top, pixel);
        EXPECT_NEAR(dropped.right, c.expected.right, pixel);
        EXPECT_NEAR(dropped.bottom, c.expected.bottom, pixel);
    }
}

TEST_F(DragFeedbackTest, PixelsRectToMapUsesTheMapsTransform) {
    // The whole widget, from pixel (0, 0) to (200, 200), must convert back to the map's extent.
    const mapcomponent::Rectangle r = DragFeedback::PixelsRectToMap(0, 0, 200, 200, map);
    const mapcomponent::Rectangle extent = map.Extent();
    const double pixel = extent.width() / map.width();
    EXPECT_NEAR(r.left, extent.left, pixel);
    EXPECT_NEAR(r.top, extent.top, pixel);
    EXPECT_NEAR(r.right, extent.right, pixel);
    EXPECT_NEAR(r.bottom, extent.bottom, pixel);
}

}  // namespace
}  // namespace tractview::output
