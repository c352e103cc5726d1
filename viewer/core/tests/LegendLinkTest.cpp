// The legend, the map tip and the inset drag as parts of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include "platform/ui/Twips.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/legend/Legend.h"
#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/frmRlegend.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/output/DragFeedback.h"
#include "viewer/output/MapTip.h"

namespace tractview::core::test {
namespace {

// Drives a loaded main window through its legend, map tip and inset map to check how they work
// together. Legend clicks set the window's active layer, and the window paints the chosen entry's
// check box with kYellow. Check boxes flip only the layer record, and double clicks open renderer
// legend windows for each layer. The map tip takes the active layer's label field, and a drag on
// the inset map shifts the main map's extent. SetUp gives each test a fresh project database and
// window.
const QColor kYellow(255, 255, 0);

// Map 1: Polys (a class-break renderer, label field Text), Lines, Points (a scale
// range); view 2 switches Points off.
class LegendLinkTest : public ProjectTest {
  protected:
    // The fixed sizes of the main map and the inset keep the pixel-to-map arithmetic in the drag
    // test repeatable. The window is loaded without being shown and without opening the manual.
    void SetUp() override {
        ProjectTest::SetUp();
        writeData();
        writeQop("Local=Yes\r\nProfile=No\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() +
                 "\r\n");
        makeDatabase(
            std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1), (2, 'No points', NULL, 0, 1, 2);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1), (1, 3, 1), (2, 1, 1), (2, 2, 1), (2, 3, 0);
)sql" +
            layerInsert(1, "Polys", 1, "polys.shp", 2,
                        "InsetLayer, IdField, LabelField, ClassBreakRendered, RenderFieldName, "
                        "NumBreaks",
                        "1, 'VAL', 'Text', 1, 'VAL', 2") +
            layerInsert(2, "Lines", 2, "lines.shp", 1) +
            layerInsert(3, "Points", 3, "pts.shp", 0, "MaxScaleFactor, MinScaleFactor",
                        "0.6, 0.01"));
        window = std::make_unique<frmMain>();
        window->MapArea()->setFixedSize(400, 400);
        window->MapInset()->setFixedSize(200, 200);
        window->load({.showWindow = false, .openUserManual = false});
        legend = window->legendControl();
    }

    // The entry of a layer, by caption.
    int entryOf(const QString& caption) {
        // Entries are numbered from 1 to entryCount. The function returns 0 when no check box
        // carries the caption.
        for (int k = 1; k <= legend->entryCount(); ++k)
            if (legend->checkBox(k)->text() == caption)
                return k;
        return 0;
    }

    std::unique_ptr<frmMain> window;
    legend::Legend* legend = nullptr;
};

// Captions must equal the map's layer names in map order, except that the scale-ranged layer
// Points is listed as Points*. Double-clicking node key 2V loads view 2, whose ViewLayer row for
// layer 3 carries 0, so only that check box clears.
TEST_F(LegendLinkTest, TheLegendListsTheMapsLayersAndFollowsViews) {
    ASSERT_EQ(legend->parentWidget(), window->legendHost());
    ASSERT_EQ(legend->entryCount(), 3);
    QStringList captions;
    for (int k = 1; k <= 3; ++k)
        captions << legend->checkBox(k)->text();
    QStringList layers;
    for (int i = 0; i < 3; ++i)
        layers << window->MapArea()->Layers().item(i)->Name();
    layers.replace(layers.indexOf("Points"), "Points*");
    EXPECT_EQ(captions, layers);
    EXPECT_TRUE(legend->checkBox(entryOf("Points*"))->isChecked());

    window->treeNodeDoubleClick("2V");
    EXPECT_FALSE(legend->checkBox(entryOf("Points*"))->isChecked());
    EXPECT_TRUE(legend->checkBox(entryOf("Polys"))->isChecked());
}

// A left click on the symbol box sets the window's active layer to the bare name without the
// asterisk. The window then colours that entry's check-box background yellow.
TEST_F(LegendLinkTest, ChoosingAnEntryActivatesTheLayerAndHighlightsIt) {
    const int k = entryOf("Points*");
    legend::SymbolBox* box = legend->symbolBox(k);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_EQ(window->ActiveLayerName, "Points");
    EXPECT_EQ(legend->activeLayer(), "Points");
    EXPECT_EQ(legend->checkBox(k)->palette().color(QPalette::Window), kYellow);

    // A right click: the window answers with the highlight.
    const int polys = entryOf("Polys");
    // A right press alone activates Polys. The yellow moves off Points, and id is enabled because
    // the Polys row names an IdField.
    QTest::mousePress(legend->symbolBox(polys), Qt::RightButton);
    EXPECT_EQ(window->ActiveLayerName, "Polys");
    EXPECT_EQ(legend->checkBox(polys)->palette().color(QPalette::Window), kYellow);
    EXPECT_NE(legend->checkBox(k)->palette().color(QPalette::Window), kYellow);
    EXPECT_TRUE(window->button("id")->isEnabled());
}

// Unchecking only clears the record's Visible flag in Themes. The layer stays in the map's
// collection, and a second click sets the flag back.
TEST_F(LegendLinkTest, ACheckBoxFlipsTheLayersRecordOnly) {
    const int k = entryOf("Points*");
    legend->checkBox(k)->click();
    EXPECT_FALSE(window->Themes.item("Points")->Visible);
    EXPECT_TRUE(window->MapArea()->Layers().item("Points") != nullptr);
    legend->checkBox(k)->click();
    EXPECT_TRUE(window->Themes.item("Points")->Visible);
}

// Each double click opens a new legend window rather than reusing one, hence two. Lines has no
// renderer columns in this fixture, so a double click on it adds none.
TEST_F(LegendLinkTest, DoubleClickOnARendererLayerOpensItsLegendWindow) {
    const int k = entryOf("Polys");
    QTest::mouseDClick(legend->symbolBox(k), Qt::LeftButton);
    QTest::mouseDClick(legend->symbolBox(k), Qt::LeftButton);
    const auto windows = window->findChildren<legend::frmRlegend*>();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->windowTitle(), "Polys Legend");
    EXPECT_EQ(windows[0]->rendererKind(), "Class breaks");
    EXPECT_TRUE(windows[0]->isVisible());
    QTest::mouseDClick(legend->symbolBox(entryOf("Lines")), Qt::LeftButton);
    EXPECT_EQ(window->findChildren<legend::frmRlegend*>().size(), 2);
}

// Lines has no label field here, so activating it leaves the tip without a layer and disables the
// button. Polys names Text, which becomes the tip's Field1.
TEST_F(LegendLinkTest, TheMapTipFollowsTheActiveLayersLabelField) {
    window->ActivateLayer("Lines");
    EXPECT_EQ(window->mapTip()->MapTipLayer(), nullptr);
    EXPECT_FALSE(window->button("maptips")->isEnabled());

    window->ActivateLayer("Polys");
    EXPECT_TRUE(window->button("maptips")->isEnabled());
    EXPECT_EQ(window->mapTip()->MapTipLayer(), window->MapArea()->Layers().item("Polys"));
    EXPECT_EQ(window->mapTip()->Field1, "Text");

    // Moves reach the tip only while the button is pressed; they start its timer.
    emit window->MapArea()->mouseMove(0, 0, 1500, 1500);
    EXPECT_FALSE(window->mapTipTimer()->isActive());
    // Checking the button is what lets the next move reach the tip. That move starts the tip's
    // QTimer with a 100 ms interval.
    window->button("maptips")->setChecked(true);
    emit window->MapArea()->mouseMove(0, 0, 1800, 1800);
    EXPECT_TRUE(window->mapTipTimer()->isActive());
    EXPECT_EQ(window->mapTipTimer()->interval(), 100);
}

// The main map is zoomed to half its extent so that its rectangle on the inset is smaller than the
// inset and can be grabbed at its centre.
TEST_F(LegendLinkTest, DraggingTheInsetRectangleMovesTheMainMap) {
    mapcomponent::Map* inset = window->MapInset();
    mapcomponent::Map* main = window->MapArea();
    mapcomponent::Rectangle extent = main->Extent();
    extent.scaleAboutCenter(0.5);
    main->setExtent(extent);
    const mapcomponent::Rectangle before = main->Extent();

    // FromMapPoint gives the centre in twips, so it is converted to widget pixels for the
    // simulated press. The emitted move stays in twips, 10 pixels to the right.
    const QPointF centre = inset->FromMapPoint(before.center());
    const QPoint press(int(std::lround(ui::twipsToPixelsX(centre.x()))),
                       int(std::lround(ui::twipsToPixelsY(centre.y()))));
    QTest::mousePress(inset, Qt::LeftButton, {}, press);
    ASSERT_NE(window->insetDrag(), nullptr);
    EXPECT_EQ(inset->MousePointer(), 54);
    emit inset->mouseMove(1, 0, centre.x() + ui::pixelsToTwipsX(10), centre.y());
    QTest::mouseRelease(inset, Qt::LeftButton, {}, press + QPoint(10, 0));
    // Release ends the drag, so the drag object is gone and the pointer value changes back.
    EXPECT_EQ(window->insetDrag(), nullptr);
    EXPECT_EQ(inset->MousePointer(), 53);

    const mapcomponent::Rectangle after = main->Extent();
    // pixel is one inset pixel in map units. Say the inset extent is 2,000,000 units wide over 200
    // pixels: pixel is then 10,000, so the left edge must move 100,000 give or take 10,000, while
    // top and width stay within one or two pixels.
    const double pixel = inset->Extent().width() / inset->width();
    EXPECT_NEAR(after.left - before.left, 10 * pixel, pixel);
    EXPECT_NEAR(after.top, before.top, pixel);
    EXPECT_NEAR(after.width(), before.width(), 2 * pixel);
}

}  // namespace
}  // namespace tractview::core::test
