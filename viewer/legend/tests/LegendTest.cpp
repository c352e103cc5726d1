/*
 * Exercises the Legend control through its public members and simulated mouse input, against a map
 * of three feature layers with Roads on top at index 0. A theme callback answers only for Rivers,
 * which the captions mark with "*" and leave unticked. The tests check the entry layout in twips,
 * the rebuild after layer changes, the symbol-box pictures for each renderer, active-layer
 * highlighting, right-click and drop handling, drag cursors, double-click requests and the
 * background colour. Each test calls LoadLegend itself after changing the map as it needs.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <map>

#include "platform/ui/Twips.h"
#include "viewer/legend/Legend.h"
#include "viewer/legend/RendererIcon.h"
#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/TwipsPlacement.h"
#include "viewer/legend/tests/TestSupport.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace legend {
namespace {

// Background of an entry's box: white when plain, yellow when its layer is the active one.
const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);

// Reads the Window role of the palette, which both the highlight tests and the back-colour test
// compare.
QColor background(QCheckBox* check) {
    return check->palette().color(QPalette::Window);
}

// A map with Roads (index 0, top), Rivers and Parcels; Rivers has a scale range and is
// switched off by the host.
class LegendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureApplication();
        // Each add goes on top, so the final order is Roads, Rivers, Parcels at indexes 0, 1 and
        // 2.
        test::addFeatureLayer(map, "Parcels");
        test::addFeatureLayer(map, "Rivers");
        test::addFeatureLayer(map, "Roads");
        themes["Rivers"] = LegendTheme{false, 0.5f, 1.0f};
        // Layers that have no entry in themes get std::nullopt.
        legend.SetThemes([this](const QString& name) -> std::optional<LegendTheme> {
            auto it = themes.find(name);
            if (it == themes.end())
                return std::nullopt;
            return it->second;
        });
        legend.SetMapSource(&map);
        legend.resize(200, 300);
        // Shown so that isVisible and grab reflect the built entries.
        legend.show();
    }
    QPoint centreOf(int k) { return legend.symbolBox(k)->rect().center(); }
    // A position in entry from's symbol box coordinates that lies over widget target.
    QPoint over(int from, QWidget* target) {
        // Goes through global coordinates because both the press and the release are sent to entry
        // from's box.
        return legend.symbolBox(from)->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    }
    void drag(int from, QPoint releaseAt) {
        SymbolBox* box = legend.symbolBox(from);
        // No move events are sent between press and release, so the release position alone decides
        // the drop.
        QTest::mousePress(box, Qt::LeftButton, {}, centreOf(from));
        QTest::mouseRelease(box, Qt::LeftButton, {}, releaseAt);
    }
    QStringList captions() {
        QStringList list;
        for (int k = 1; k <= legend.entryCount(); ++k)
            list << legend.checkBox(k)->text();
        return list;
    }
    QStringList layerNames() {
        QStringList list;
        for (int i = 0; i < map.Layers().count(); ++i)
            list << map.Layers().item(i)->Name();
        return list;
    }

    test::ApplicationFirst application;
    mapcomponent::Map map;
    std::map<QString, LegendTheme> themes;
    Legend legend;
};

TEST_F(LegendTest, EntriesStand305TwipsApartAndTheScrollableHeightGrows405PerLayer) {
    legend.LoadLegend();
    ASSERT_EQ(legend.entryCount(), 3);
    // Tops step by 305 twips from 50: 50, 355, 660. Each row adds 405 to the scrollable height.
    EXPECT_EQ(legend.entryTop(1), 50);
    EXPECT_EQ(legend.entryTop(2), 355);
    EXPECT_EQ(legend.entryTop(3), 660);
    EXPECT_EQ(twipsRect(legend.symbolBox(3)).top(), 660);
    EXPECT_EQ(legend.scrollableHeight(), 3 * 405);
    const double width = tractview::ui::pixelsToTwipsX(legend.width());
    for (int k = 1; k <= 3; ++k) {
        // Each box keeps 350 x 255 at left 50. Each caption starts at 450, and its width is the
        // legend's width less 760 twips.
        EXPECT_EQ(twipsRect(legend.symbolBox(k)), QRectF(50, legend.entryTop(k), 350, 255));
        EXPECT_EQ(twipsRect(legend.checkBox(k)).left(), 450);
        EXPECT_DOUBLE_EQ(twipsRect(legend.checkBox(k)).width(), width - 760);
        EXPECT_TRUE(legend.checkBox(k)->isVisible());
    }
}

TEST_F(LegendTest, AMapWithoutLayersLeavesOneHiddenEntry) {
    legend.LoadLegend();
    // Reloading after the layers are gone must shrink the legend back to the template entry.
    map.Layers().clear();
    legend.LoadLegend();
    EXPECT_EQ(legend.entryCount(), 1);
    EXPECT_FALSE(legend.checkBox(1)->isVisible());
    EXPECT_FALSE(legend.symbolBox(1)->isVisible());
    EXPECT_EQ(legend.scrollableHeight(), 0);
}

TEST_F(LegendTest, CaptionsCarryTheScaleRangeMarkAndTicksFollowTheHost) {
    QSignalSpy toggles(&legend, &Legend::ToggleLayerVisibility);
    legend.LoadLegend();
    EXPECT_EQ(captions(), QStringList({"Roads", "Rivers*", "Parcels"}));
    EXPECT_TRUE(legend.checkBox(1)->isChecked());
    EXPECT_FALSE(legend.checkBox(2)->isChecked());
    EXPECT_TRUE(legend.checkBox(3)->isChecked());
    EXPECT_EQ(toggles.count(), 0);

    // On the indicator: a click elsewhere in the wide box is not a click on the button.
    QTest::mouseClick(legend.checkBox(2), Qt::LeftButton, {},
                      QPoint(5, legend.checkBox(2)->height() / 2));
    ASSERT_EQ(toggles.count(), 1);
    // The signal carries the caption with its "*" mark, not the bare layer name.
    EXPECT_EQ(toggles.at(0).at(0).toString(), "Rivers*");
    EXPECT_TRUE(legend.checkBox(2)->isChecked());
    EXPECT_TRUE(map.Layers().item(1)->Visible());  // the host decides, not the legend
}

TEST_F(LegendTest, RendererLayersShowTheIconAndImageLayersAMagentaBox) {
    map.Layers().item(0)->asFeatureLayer()->setRenderer(
        std::make_shared<mapcomponent::ClassBreaksRenderer>());
    map.Layers().item(1)->asFeatureLayer()->setRenderer(
        std::make_shared<mapcomponent::LabelRenderer>());
    // Added last, the image layer becomes index 0. This moves Roads (class breaks) to entry 2 and
    // Rivers (label renderer) to entry 3.
    test::addImageLayer(map, "Photo");  // index 0
    legend.LoadLegend();
    const QImage image = legend.symbolBox(1)->rendered();
    // The image layer has no symbol, and its box is filled magenta.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(255, 0, 255));
    const QImage icon = legend.symbolBox(2)->rendered();
    // Inside the border the fill symbol left.
    EXPECT_EQ(icon.copy(1, 1, 15, 14).convertToFormat(QImage::Format_RGB32),
              rendererIcon().copy(1, 1, 15, 14).convertToFormat(QImage::Format_RGB32));
    const QImage labelled = legend.symbolBox(3)->rendered();  // its own grey fill
    EXPECT_EQ(labelled.pixelColor(labelled.width() / 2, labelled.height() / 2),
              QColor(128, 128, 128));
}

TEST_F(LegendTest, SetActiveLayerHighlightsTheEntryWhoseCaptionCarriesTheMark) {
    legend.LoadLegend();
    // Given without the mark, the name still finds the caption "Rivers*", and activeLayer returns
    // the name as given.
    legend.SetActiveLayer("Rivers");
    EXPECT_EQ(legend.activeLayer(), "Rivers");
    EXPECT_EQ(background(legend.checkBox(1)), kWhite);
    EXPECT_EQ(background(legend.checkBox(2)), kYellow);
    // What the box shows, beside its caption.
    const QImage shown = legend.checkBox(2)->grab().toImage();
    // A pixel near the right edge, past the caption text, so the highlight must cover the whole
    // width of the box.
    EXPECT_EQ(shown.pixelColor(shown.width() - 2, 2), kYellow);
    legend.SetActiveLayer("Roads");
    EXPECT_EQ(background(legend.checkBox(1)), kYellow);
    EXPECT_EQ(background(legend.checkBox(2)), kWhite);
    // A rebuild drops the highlight.
    legend.LoadLegend();
    EXPECT_EQ(background(legend.checkBox(1)), kWhite);
}

TEST_F(LegendTest, RightClickRaisesNewActiveLayerWithoutHighlighting) {
    legend.LoadLegend();
    QSignalSpy active(&legend, &Legend::NewActiveLayer);
    // Right-clicking Rivers' box gives a signal and an activeLayer that both keep the "*". Yet no
    // box turns yellow and the map order is untouched.
    QTest::mouseClick(legend.symbolBox(2), Qt::RightButton, {}, centreOf(2));
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.at(0).at(0).toString(), "Rivers*");
    EXPECT_EQ(legend.activeLayer(), "Rivers*");
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(background(legend.checkBox(k)), kWhite);
    EXPECT_EQ(layerNames(), QStringList({"Roads", "Rivers", "Parcels"}));
}

TEST_F(LegendTest, DroppingAnEntryOnItselfMakesItActive) {
    legend.LoadLegend();
    legend.SetActiveLayer("Roads");
    QSignalSpy active(&legend, &Legend::NewActiveLayer);
    // Released where it was pressed, which is a drop on the same entry.
    drag(3, centreOf(3));
    ASSERT_EQ(active.count(), 1);
    EXPECT_EQ(active.at(0).at(0).toString(), "Parcels");
    // The dropped entry takes the highlight from Roads.
    EXPECT_EQ(background(legend.checkBox(3)), kYellow);
    EXPECT_EQ(background(legend.checkBox(1)), kWhite);
    EXPECT_EQ(layerNames(), QStringList({"Roads", "Rivers", "Parcels"}));
}

TEST_F(LegendTest, DroppingOnAnotherEntryReordersTheMapAndRebuildsTheLegend) {
    legend.LoadLegend();
    legend.SetActiveLayer("Roads");
    QSignalSpy active(&legend, &Legend::NewActiveLayer);
    // Roads, dragged from the top onto Parcels' box, moves to the bottom of the map. The legend
    // rebuilds, so no highlight survives and no NewActiveLayer is raised.
    drag(1, over(1, legend.symbolBox(3)));
    EXPECT_EQ(active.count(), 0);
    EXPECT_EQ(layerNames(), QStringList({"Rivers", "Parcels", "Roads"}));
    EXPECT_EQ(captions(), QStringList({"Rivers*", "Parcels", "Roads"}));
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(background(legend.checkBox(k)), kWhite);
}

TEST_F(LegendTest, DroppingElsewhereChangesNothing) {
    legend.LoadLegend();
    QSignalSpy active(&legend, &Legend::NewActiveLayer);
    // First over another entry's caption box, then into empty space six box heights below. Neither
    // is a drop target.
    drag(1, over(1, legend.checkBox(2)));
    // Below the last entry: the empty viewport.
    drag(1, centreOf(1) + QPoint(0, legend.symbolBox(1)->height() * 6));
    EXPECT_EQ(active.count(), 0);
    EXPECT_EQ(layerNames(), QStringList({"Roads", "Rivers", "Parcels"}));
    EXPECT_EQ(captions(), QStringList({"Roads", "Rivers*", "Parcels"}));
}

TEST_F(LegendTest, DraggingOverTheEmptyViewportShowsTheNoDropPointer) {
    legend.LoadLegend();
    SymbolBox* box = legend.symbolBox(1);
    QTest::mousePress(box, Qt::LeftButton, {}, centreOf(1));
    // A move with the left button held, sent straight to the box so that its cursor can be read
    // back.
    QMouseEvent awayMove(QEvent::MouseMove, QPointF(centreOf(1) + QPoint(0, box->height() * 6)),
                         box->mapToGlobal(QPointF(centreOf(1) + QPoint(0, box->height() * 6))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &awayMove);
    EXPECT_EQ(box->cursor().shape(), Qt::ForbiddenCursor);
    QMouseEvent backMove(QEvent::MouseMove, QPointF(centreOf(1)),
                         box->mapToGlobal(QPointF(centreOf(1))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
    QApplication::sendEvent(box, &backMove);
    // Back over its own box, the pointer returns to the arrow.
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseRelease(box, Qt::LeftButton, {}, centreOf(1));
}

TEST_F(LegendTest, DoubleClickAsksForTheRendererLegendOfARendererLayerOnly) {
    // Rivers, at index 1, is entry 2.
    map.Layers().item(1)->asFeatureLayer()->setRenderer(
        std::make_shared<mapcomponent::ValueMapRenderer>());
    legend.LoadLegend();
    QSignalSpy open(&legend, &Legend::OpenRendererLegend);
    QTest::mouseDClick(legend.symbolBox(1), Qt::LeftButton, {}, centreOf(1));
    // Roads has neither a value-map nor a class-breaks renderer, so double-clicking it raises
    // nothing.
    EXPECT_EQ(open.count(), 0);
    QTest::mouseDClick(legend.symbolBox(2), Qt::LeftButton, {}, centreOf(2));
    ASSERT_EQ(open.count(), 1);
    // The argument is the layer's map index, 1, not the entry number, 2.
    EXPECT_EQ(open.at(0).at(0).toInt(), 1);
}

TEST_F(LegendTest, BackColorSetsTheViewportAndIsMarkedChanged) {
    // The default is white and is not marked as changed.
    EXPECT_EQ(legend.BackColor(), mapcomponent::rgbColor(255, 255, 255));
    EXPECT_FALSE(legend.backColorChanged());
    legend.setBackColor(mapcomponent::rgbColor(10, 20, 30));
    EXPECT_EQ(legend.BackColor(), mapcomponent::rgbColor(10, 20, 30));
    EXPECT_TRUE(legend.backColorChanged());
    // The new colour reaches the background of an entry's box.
    EXPECT_EQ(background(legend.checkBox(1)), QColor(10, 20, 30));
}

}  // namespace
}  // namespace legend
