/*
 * Drives the Map widget end to end over small shapefiles written into a temporary folder. The
 * tests cover where features land, layer order, fill styles, character markers, drawing events and
 * cancellation, twip conversion, extent fitting, export, the tracking layer, selection drawing,
 * flashing and mouse interactions. The fixture shows x 0..20 and y 0..10 on 200 x 100 pixels, so
 * pixel (px, py) shows the map point (px / 10, 10 - py / 10). Every expected pixel below is
 * derived that way. Interaction tests queue mouse events first, then send a press synchronously;
 * the mouseDown handler starts the tracking call, which then meets the queued events.
 */
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

constexpr QRgb kWhite = 0xffffffff;

// A 200 x 100 pixel map showing x 0..20, y 0..10: ten pixels per unit.
class MapTest : public ::testing::Test {
  protected:
    // The data is "left" over x 0..10, "middle" over x 5..15, which overlaps "left" on 5..10, and
    // one dot at (18, 2). The connection must succeed before addLayer looks datasets up in it.
    void SetUp() override {
        test::ensureApplication();
        ASSERT_TRUE(dir_.isValid());
        test::writeShapefile(dir_.path(), "left", wkbPolygon, {{"NAME", OFTString}},
                             {{"POLYGON((0 0,0 10,10 10,10 0,0 0))", {"L"}}});
        test::writeShapefile(dir_.path(), "middle", wkbPolygon, {{"NAME", OFTString}},
                             {{"POLYGON((5 0,5 10,15 10,15 0,5 0))", {"M"}}});
        test::writeShapefile(dir_.path(), "dots", wkbPoint, {{"V", OFTReal}},
                             {{"POINT(18 2)", {1.0}}});
        connection_.setDatabase(dir_.path());
        ASSERT_TRUE(connection_.connect());
        // The size is set first because setExtent fits the extent to the control's proportions, as
        // ExtentIsFittedAndFullExtentCoversAllLayers shows. A 2:1 control takes this 20 x 10
        // extent unchanged.
        map_.resize(200, 100);
        map_.setExtent(Rectangle(0, 10, 20, 0));
    }

    // Each added layer becomes index 0, so the latest is drawn last. The outline is off so fills
    // show their exact colour. The layer is returned so a test can change its symbol before
    // Refresh.
    std::shared_ptr<FeatureLayer> addLayer(const QString& data, Color color, int style = 0) {
        auto layer = std::make_shared<FeatureLayer>();
        layer->setName(data);
        layer->setGeoDataset(connection_.findGeoDataset(data));
        layer->symbol().color = color;
        layer->symbol().style = style;
        layer->symbol().outline = false;
        map_.Layers().add(layer);
        return layer;
    }

    // Reads the last drawn picture, so a change shows only after Refresh or a tracking redraw.
    QRgb pixel(int x, int y) const { return map_.picture().pixel(x, y); }

    QTemporaryDir dir_;
    DataConnection connection_;
    Map map_;
};

TEST_F(MapTest, FeaturesLandWhereTheExtentPutsThem) {
    addLayer("left", rgbColor(255, 0, 0));
    addLayer("dots", rgbColor(0, 0, 255))->symbol().size = 5;
    map_.Refresh();
    ASSERT_EQ(map_.picture().size(), QSize(200, 100));
    // Pixel (50, 50) is the map point (5, 5), inside "left". Pixel (150, 50) is (15, 5), outside
    // it. Pixel (180, 70) is (18, 3), one unit above the dot and beyond a size-5 marker.
    EXPECT_EQ(pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(150, 50), kWhite);
    EXPECT_EQ(pixel(180, 80), qRgb(0, 0, 255));  // the point (18, 2)
    EXPECT_EQ(pixel(180, 70), kWhite);
}

TEST_F(MapTest, LayerZeroIsDrawnOnTop) {
    addLayer("left", rgbColor(255, 0, 0));
    addLayer("middle", rgbColor(0, 128, 0));  // added last: index 0
    ASSERT_EQ(map_.Layers().item(0)->Name(), "middle");
    map_.Refresh();
    // Pixel (70, 50) is the map point (7, 5), where "left" and "middle" overlap, so the layer
    // drawn last wins.
    EXPECT_EQ(pixel(70, 50), qRgb(0, 128, 0));
    ASSERT_TRUE(map_.Layers().MoveTo(0, 1));
    map_.Refresh();
    EXPECT_EQ(pixel(70, 50), qRgb(255, 0, 0));
    // With two layers, index 2 is out of range. The lookup by "LEFT" also shows that names match
    // regardless of case.
    EXPECT_FALSE(map_.Layers().MoveTo(0, 2));
    EXPECT_EQ(map_.Layers().item("LEFT")->Name(), "left");
    EXPECT_EQ(map_.Layers().item("none"), nullptr);
}

TEST_F(MapTest, TransparentAndHalfToneFillsDiffer) {
    // The window covers pixels 30..69 in each direction, which is map x 3..7 and y 3..7, all
    // inside "left": 1600 pixels in total.
    auto countColored = [&](QRgb color) {
        int n = 0;
        for (int y = 30; y < 70; ++y) {
            for (int x = 30; x < 70; ++x) {
                n += pixel(x, y) == color;
            }
        }
        return n;
    };
    map_.setAntialiased(false);  // the outline on the picture's edge keeps its full colour
    auto layer = addLayer("left", rgbColor(255, 255, 0), 1);
    layer->symbol().outline = true;
    layer->symbol().outlineColor = rgbColor(255, 0, 0);
    map_.Refresh();
    EXPECT_EQ(countColored(qRgb(255, 255, 0)), 0);  // transparent: nothing inside
    // Row 0 is the polygon's top edge at y 10.
    EXPECT_EQ(pixel(50, 0), qRgb(255, 0, 0));       // but the outline is drawn
    layer->symbol().style = 9;
    map_.Refresh();
    const int halfTone = countColored(qRgb(255, 255, 0));
    // The bounds are 480 and 1120, that is 30 % and 70 % of 1600.
    EXPECT_GT(halfTone, 1600 * 3 / 10);  // about half the pixels, the rest shows through
    EXPECT_LT(halfTone, 1600 * 7 / 10);
    // With antialiasing off, every pixel is either fill or background, with no blend.
    EXPECT_EQ(countColored(qRgb(255, 255, 0)) + countColored(kWhite), 1600);
}

TEST_F(MapTest, CharacterMarkersTakeCodesAboveLatinOne) {
    auto layer = addLayer("dots", rgbColor(0, 0, 255), 4);
    layer->symbol().font = QFont("DejaVu Sans");
    layer->symbol().size = 40;
    auto markerAround = [&](int code) {
        layer->symbol().characterIndex = code;
        map_.Refresh();
        // Copies pixels 150..199 by 50..99, which is map x 15..20 and y 0..5, the area around the
        // dot's pixel (180, 80).
        return map_.picture().copy(150, 50, 50, 50);
    };
    const QImage star = markerAround(0x2605);  // a black star
    const QImage latin = markerAround(0xFF);   // what a cut to 255 would draw instead
    EXPECT_NE(star, latin);
    int inked = 0;
    for (int y = 0; y < star.height(); ++y) {
        for (int x = 0; x < star.width(); ++x) {
            inked += star.pixel(x, y) != kWhite;
        }
    }
    EXPECT_GT(inked, 20);
}

TEST_F(MapTest, DrawingEventsComeInOrderAndTheHostDecidesVisibility) {
    addLayer("left", rgbColor(255, 0, 0));
    addLayer("middle", rgbColor(0, 128, 0));
    addLayer("dots", rgbColor(0, 0, 255));
    QStringList events;
    // The pass honours visibility changed inside beforeLayerDraw. "after 1 0" is still reported
    // for the hidden layer, and the tracking event follows the last layer.
    QObject::connect(&map_, &Map::beforeLayerDraw, [&](int i) {
        events << QString("before %1").arg(i);
        map_.Layers().item(i)->setVisible(i != 1);  // the host switches "middle" off
    });
    QObject::connect(&map_, &Map::afterLayerDraw, [&](int i, bool canceled) {
        events << QString("after %1 %2").arg(i).arg(canceled);
    });
    QObject::connect(&map_, &Map::afterTrackingLayerDraw, [&] { events << "tracking"; });
    QObject::connect(&map_, &Map::drawingCanceled, [&] { events << "canceled"; });
    map_.Refresh();
    EXPECT_EQ(events, QStringList({"before 2", "after 2 0", "before 1", "after 1 0", "before 0",
                                   "after 0 0", "tracking"}));
    // Pixel (120, 50) is the map point (12, 5), which only "middle" covers.
    EXPECT_EQ(pixel(120, 50), kWhite);  // "middle" was not drawn
}

TEST_F(MapTest, EscapeCancelsTheRestOfThePass) {
    addLayer("left", rgbColor(255, 0, 0));
    addLayer("middle", rgbColor(0, 128, 0));
    addLayer("dots", rgbColor(0, 0, 255));
    QStringList events;
    QObject::connect(&map_, &Map::beforeLayerDraw, [&](int i) {
        events << QString("before %1").arg(i);
        if (i == 1) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent delivers the key at once, inside the handler. Layer 1 therefore ends
            // cancelled, and layer 0 never gets a beforeLayerDraw.
            QCoreApplication::sendEvent(qApp, &esc);  // the pass watches the whole application
        }
    });
    QObject::connect(&map_, &Map::afterLayerDraw, [&](int i, bool canceled) {
        events << QString("after %1 %2").arg(i).arg(canceled);
    });
    QObject::connect(&map_, &Map::drawingCanceled, [&] { events << "canceled"; });
    map_.Refresh();
    EXPECT_EQ(events, QStringList({"before 2", "after 2 0", "before 1", "after 1 1", "canceled"}));
    EXPECT_EQ(pixel(50, 50), qRgb(255, 0, 0));  // "left" (index 2) drew
    EXPECT_EQ(pixel(120, 50), kWhite);          // "middle" was cancelled
    EXPECT_EQ(pixel(180, 80), kWhite);          // "dots" (index 0) never drew

    // A key pressed while a layer draws is seen between two batches of features.
    events.clear();
    // One feature per batch gives the pass a check between features. The Escape is only queued, so
    // it is seen at such a check inside layer 0.
    map_.setRedrawBatch(1);
    // Removes the first handler, which would cancel again at layer 1 and log "before" entries that
    // the expected list omits.
    QObject::disconnect(&map_, &Map::beforeLayerDraw, nullptr, nullptr);
    QObject::connect(&map_, &Map::beforeLayerDraw, [&](int i) {
        if (i == 0) {
            QCoreApplication::postEvent(
                &map_, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });
    map_.Refresh();
    EXPECT_EQ(events, QStringList({"after 2 0", "after 1 0", "after 0 1", "canceled"}));
}

TEST_F(MapTest, TwipsConvertAtTheScreenResolution) {
    // There are 1440 twips per inch, so 96 logical dots per inch give 15 twips per pixel. The
    // centre pixel (100, 50) is the map point (10, 5), and (2, 8) maps back to pixel (20, 20).
    const double twipsPerPixel = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    const Point centre = map_.ToMapPoint(100 * twipsPerPixel, 50 * twipsPerPixel);
    EXPECT_NEAR(centre.X, 10, 1e-9);
    EXPECT_NEAR(centre.Y, 5, 1e-9);
    const QPointF back = map_.FromMapPoint({2, 8});
    EXPECT_NEAR(back.x(), 20 * twipsPerPixel, 1e-9);
    EXPECT_NEAR(back.y(), 20 * twipsPerPixel, 1e-9);
    // 70 twips are 70 / twipsPerPixel pixels, divided by 10 pixels per unit.
    EXPECT_NEAR(map_.ToMapDistance(70), 70 / twipsPerPixel / 10, 1e-12);
    EXPECT_NEAR(map_.widthTwips(), 200 * twipsPerPixel, 1e-9);
}

TEST_F(MapTest, ExtentIsFittedAndFullExtentCoversAllLayers) {
    map_.setExtent(Rectangle(0, 10, 10, 0));  // square asked, 2:1 control: wider shown
    // The height 10 is kept, and the width doubles to 20 around the centre x 5, giving -5..15.
    EXPECT_EQ(map_.Extent(), Rectangle(-5, 10, 15, 0));
    addLayer("left", 0);
    addLayer("dots", 0);
    // The union of "left" (0..10 by 0..10) and the point (18, 2).
    EXPECT_EQ(map_.fullExtent(), Rectangle(0, 10, 18, 0));
}

TEST_F(MapTest, ExportDrawsTheSameExtentAtTheScaleFactor) {
    addLayer("left", rgbColor(255, 0, 0));
    addLayer("dots", rgbColor(0, 0, 255))->symbol().size = 5;
    map_.Refresh();
    const QString file = dir_.filePath("map.bmp");
    ASSERT_TRUE(map_.exportMap(1, file, 2.0));
    const QImage image(file, "BMP");
    // Factor 2 doubles the 200 x 100 picture, so pixel (px, py) is now the map point (px / 20, 10
    // - py / 20).
    ASSERT_EQ(image.size(), QSize(400, 200));
    EXPECT_EQ(image.pixel(100, 100), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(210, 100), qRgb(255, 255, 255));  // x = 10.5
    EXPECT_EQ(image.pixel(360, 160), qRgb(0, 0, 255));      // the point (18, 2)
    // Four pixels right of the centre lies beyond a 5-pixel marker's half width, so this pixel is
    // blue only if the marker doubles too.
    EXPECT_EQ(image.pixel(360 + 4, 160), qRgb(0, 0, 255));  // markers grow with the factor
    // A zero factor and a folder that does not exist both make the export fail.
    EXPECT_FALSE(map_.exportMap(1, file, 0));
    EXPECT_FALSE(map_.exportMap(1, dir_.filePath("no/such/folder/map.bmp"), 1));
}

TEST_F(MapTest, TrackingLayerRedrawsWithoutTheLayers) {
    addLayer("left", rgbColor(255, 0, 0));
    map_.Refresh();
    int layerDraws = 0, trackingDraws = 0;
    // The handlers are connected after the first Refresh so that its events are not counted.
    QObject::connect(&map_, &Map::beforeLayerDraw, [&](int) { ++layerDraws; });
    QObject::connect(&map_, &Map::afterTrackingLayerDraw, [&] {
        ++trackingDraws;
        Symbol highlight;  // what the host draws from the tracking event
        highlight.color = rgbColor(0, 255, 0);
        highlight.outline = false;
        map_.drawShape(Shape::fromRectangle(Rectangle(12, 10, 14, 8)), highlight);
    });
    TrackingLayer& tracking = map_.trackingLayer();
    tracking.setSymbolCount(1);
    tracking.symbol(0).SymbolType = MarkerSymbol;
    tracking.symbol(0).color = rgbColor(0, 0, 255);
    tracking.symbol(0).size = 6;
    // Adding an event redraws only the tracking layer: no layer draw starts, yet "left" stays in
    // the picture. The marker is at pixel (160, 50), and the host's highlight over 12..14 by 8..10
    // covers pixel (130, 10).
    tracking.addEvent(Shape::point(16, 5), 0);
    EXPECT_EQ(layerDraws, 0);
    EXPECT_EQ(trackingDraws, 1);
    EXPECT_EQ(pixel(160, 50), qRgb(0, 0, 255));
    EXPECT_EQ(pixel(130, 10), qRgb(0, 255, 0));
    EXPECT_EQ(pixel(50, 50), qRgb(255, 0, 0));
    // Clearing the events removes the marker, again without redrawing the layers.
    tracking.clearEvents();
    EXPECT_EQ(pixel(160, 50), kWhite);
    EXPECT_EQ(layerDraws, 0);
}

TEST_F(MapTest, SelectionDrawnWhileALayerDraws) {
    auto left = addLayer("left", rgbColor(255, 0, 0));
    auto dots = addLayer("dots", rgbColor(0, 0, 255));
    const RecordSetPtr all = left->Records();
    // Index 1 is "left", because "dots" was added after it and took index 0. The selection is
    // painted between the two layers' draws.
    QObject::connect(&map_, &Map::afterLayerDraw, [&](int i, bool) {
        if (i == 1) {
            Symbol halo;
            halo.color = rgbColor(255, 255, 0);
            halo.style = 9;
            halo.outline = false;
            map_.drawRecordset(*all, halo);
        }
    });
    map_.Refresh();
    int yellow = 0;
    // Pixels 10..29 on row 50 are map x 1..2.9 inside "left". The half-tone turns exactly half of
    // these 20 pixels yellow.
    for (int x = 10; x < 30; ++x) {
        yellow += pixel(x, 50) == qRgb(255, 255, 0);
    }
    EXPECT_EQ(yellow, 10);  // half-tone yellow over the red fill
}

TEST_F(MapTest, FlashingLeavesThePictureAsItWas) {
    addLayer("left", rgbColor(255, 0, 0));
    map_.Refresh();
    const QImage before = map_.picture();
    // The flash must restore every pixel it changed.
    map_.flashShape(Shape::fromRectangle(Rectangle(12, 8, 18, 2)), 2);
    EXPECT_EQ(map_.picture(), before);
}

// Mouse events posted before an interaction starts are what the user does during it.
class InteractionTest : public MapTest {
  protected:
    // Queues the event for later. A move carries no button, and a release reports no button held.
    void post(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
        QCoreApplication::postEvent(
            &map_, new QMouseEvent(type, at, map_.mapToGlobal(at),
                                   type == QEvent::MouseMove ? Qt::NoButton : button, held,
                                   Qt::NoModifier));
    }
    // Sends the press at once. The mouseDown handler, and with it the tracking call, runs inside
    // sendEvent.
    void press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonPress, at, map_.mapToGlobal(at), button, button,
                      modifiers);
        QCoreApplication::sendEvent(&map_, &e);
    }
};

TEST_F(InteractionTest, MouseDownReportsButtonShiftAndTwips) {
    const double twipsPerPixel = 1440.0 / QGuiApplication::primaryScreen()->logicalDotsPerInchX();
    std::vector<double> got;
    QObject::connect(&map_, &Map::mouseDown, [&](int button, int shift, double x, double y) {
        got = {double(button), double(shift), x, y};
    });
    press(QPoint(30, 40), Qt::ShiftModifier, Qt::RightButton);
    ASSERT_EQ(got.size(), 4u);
    // The right button arrives as 2, and Shift arrives as 1 in the shift argument.
    EXPECT_EQ(got[0], 2);
    EXPECT_EQ(got[1], 1);
    EXPECT_NEAR(got[2], 30 * twipsPerPixel, 1e-9);
    EXPECT_NEAR(got[3], 40 * twipsPerPixel, 1e-9);
}

TEST_F(InteractionTest, RubberRectangleGivesItsRectangleOrNothing) {
    std::optional<Rectangle> result;
    QObject::connect(&map_, &Map::mouseDown,
                     [&](int, int, double, double) { result = map_.trackRectangle(); });
    post(QEvent::MouseMove, QPoint(60, 80));
    post(QEvent::MouseButtonRelease, QPoint(60, 80));
    // A press at (20, 10) is the map point (2, 9), and the drag to (60, 80) is (6, 2). Together
    // they give left 2, top 9, right 6 and bottom 2.
    press(QPoint(20, 10));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, Rectangle(2, 9, 6, 2));

    // A release one pixel from the press counts as a click.
    post(QEvent::MouseButtonRelease, QPoint(21, 11));  // a click, no drag
    press(QPoint(20, 10));
    EXPECT_FALSE(result);

    QCoreApplication::postEvent(&map_,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // The queued Escape ends the rubber rectangle with no result.
    press(QPoint(20, 10));
    EXPECT_FALSE(result);
    map_.trackRectangle();  // without a pressed button it returns at once
}

TEST_F(InteractionTest, PolygonEndsWithADoubleClick) {
    std::optional<Shape> result;
    QObject::connect(&map_, &Map::mouseDown,
                     [&](int, int, double, double) { result = map_.trackPolygon(); });
    // The vertices are (1, 9) from the press, (10, 9) and (10, 1) from the double-click. Closing
    // the ring back to (1, 9) makes four points.
    post(QEvent::MouseButtonRelease, QPoint(10, 10));
    post(QEvent::MouseButtonPress, QPoint(100, 10));
    post(QEvent::MouseButtonRelease, QPoint(100, 10));
    post(QEvent::MouseButtonDblClick, QPoint(100, 90));
    press(QPoint(10, 10));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->shapeType(), 23);
    ASSERT_EQ(result->pointCount(), 4);  // closed ring
    EXPECT_DOUBLE_EQ(result->Points(2).X, 10);
    EXPECT_DOUBLE_EQ(result->Points(2).Y, 1);

    post(QEvent::MouseButtonDblClick, QPoint(100, 90));  // two points are no polygon
    press(QPoint(10, 10));
    EXPECT_FALSE(result);
}

TEST_F(InteractionTest, PanMovesTheExtentByTheDrag) {
    bool moved = false;
    QObject::connect(&map_, &Map::mouseDown, [&](int, int, double, double) { moved = map_.pan(); });
    // The drag moves 20 pixels right and 10 pixels up, which is 2 units and 1 unit. The extent
    // moves the opposite way so the map follows the cursor: left goes from 0 to -2 and top from 10
    // to 9.
    post(QEvent::MouseMove, QPoint(70, 40));
    post(QEvent::MouseButtonRelease, QPoint(70, 40));
    press(QPoint(50, 50));
    EXPECT_TRUE(moved);
    const Rectangle e = map_.Extent();
    EXPECT_NEAR(e.left, -2, 1e-9);
    EXPECT_NEAR(e.top, 9, 1e-9);
}

}  // namespace
}  // namespace mapcomponent
