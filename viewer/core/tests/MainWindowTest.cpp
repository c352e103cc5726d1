// The main window on a small project: the load sequence, maps and views, the
// toolbar, the tools and the drawing-time rules; and the region chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "viewer/core/AppError.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/frmChooser.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::core::test {
namespace {

// Checks the main window against a project of three maps. Loading picks the map for the region
// held in the global program state and opens that map's view. Double-clicks on tree node keys such
// as 2V or 1M switch views and maps. Toolbar keys pick tools that set CurrentTool and the map's
// mouse pointer, and each layer's scale factors decide at drawing time whether it is drawn.
// Questions and messages go through the recording UI service ui_, whose queued answers reply in
// order. The last test drives the region chooser on its own.
constexpr const char* kManualMissing =
    "The User Manual (documentation\\userman.html) does not exist";

class MainWindowTest : public ProjectTest {
  protected:
    // Profile=Yes precedes the logs the first test reads. Map 1 has a page, views 22 and 23 form a
    // group in map 2, and layer 4 belongs only to Alaska's view 31.
    void SetUp() override {
        ProjectTest::SetUp();
        writeData();
        writeQop("Local=Yes\r\nProfile=Yes\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() +
                 "\\\r\n");
        makeDatabase(std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', 'us.html', 1, 1), (3, 'Alaska', NULL, 31, 3),
  (2, 'Other', NULL, 21, 2);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1), (2, 'Lines only', NULL, 0, 1, 2),
  (31, 'Points', NULL, 0, 3, 1), (21, 'Polys', NULL, 0, 2, 1), (22, 'Group', NULL, 0, 2, 2),
  (23, 'Inside', NULL, 22, 2, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1), (1, 3, 1), (2, 2, 1), (2, 3, 0),
  (31, 4, 1), (21, 3, 1), (23, 3, 1);
)sql" +
                     layerInsert(1, "Polys", 1, "polys.shp", 2, "InsetLayer, IdField, Html",
                                 "1, 'VAL', 'p.html'") +
                     layerInsert(2, "Lines", 2, "lines.shp", 1, "LabelField", "'VAL'") +
                     layerInsert(3, "Points", 3, "pts.shp", 0, "MaxScaleFactor, MinScaleFactor",
                                 "0.6, 0.01") +
                     layerInsert(4, "AkPoints", 1, "pts.shp", 0));
    }

    // A loaded window; the manual is missing, so its message comes last.
    std::unique_ptr<frmMain> loaded() {
        // Fixed sizes make zoom results exact: a click at (200, 200) hits the centre of the 400 by
        // 400 main map.
        auto window = std::make_unique<frmMain>();
        window->MapArea()->setFixedSize(400, 400);
        window->MapInset()->setFixedSize(200, 200);
        window->load({.showWindow = false, .openUserManual = true});
        return window;
    }

    // This reads the drawn map layer's own Visible flag, which the scale range can clear even
    // while the Themes record is on.
    bool visible(frmMain& w, const char* name) {
        return w.MapArea()->Layers().item(name)->Visible();
    }
};

TEST_F(MainWindowTest, LoadOpensTheRegionsMapAndDefaultView) {
    auto w = loaded();
    // Only the manual warning appears, so the load itself raised nothing.
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, kManualMissing);
    EXPECT_EQ(w->CurrentMap->MapId, 1);
    EXPECT_EQ(w->CurrentView->ViewId, 1);
    EXPECT_EQ(w->windowTitle(), "Ferrow Aurelith: Conterminous US View: Everything");
    // View 1 lists three layers. AkPoints belongs to view 31 only, so it is not among the themes.
    EXPECT_EQ(w->Themes.count(), 3);
    EXPECT_EQ(w->tvwData()->topLevelItem(0)->text(0), " Aurelith");
    EXPECT_EQ(w->tvwData()->topLevelItem(0)->childCount(), 3);
    EXPECT_EQ(w->MapInset()->Layers().count(), 1);  // the inset layer
    EXPECT_TRUE(w->button("zi")->isChecked());
    EXPECT_EQ(w->MapArea()->MousePointer(), 51);
    EXPECT_TRUE(w->button("rationale")->isEnabled());
    EXPECT_FALSE(w->button("id")->isEnabled());  // no active layer
    EXPECT_TRUE(w->button("find")->isEnabled());
    EXPECT_EQ(w->panelText("msg"), "");
    // Points draw only from 0.6 of the full extent inwards: not at the full view.
    EXPECT_FALSE(visible(*w, "Points"));
    EXPECT_TRUE(visible(*w, "Lines"));
    // Profiling: the load log names the loaded layers, the draw log the drawn ones.
    std::ifstream log(dir() + "/load.log");
    // Each load-log line starts with a layer name followed by '|', and Polys is loaded first.
    std::string first;
    std::getline(log, first, '|');
    EXPECT_EQ(first, "Polys");
    EXPECT_TRUE(std::filesystem::exists(dir() + "/drawlog.txt"));
}

TEST_F(MainWindowTest, AlaskaRegionOpensMapThree) {
    // RegionName is set before the window is built so that load sees it. Alaska's MapInfo row
    // names view 31.
    programState().RegionName = "Alaska";
    auto w = loaded();
    EXPECT_EQ(w->CurrentMap->MapName, "Alaska");
    EXPECT_TRUE(w->button("rationale")->isEnabled());
    EXPECT_EQ(w->CurrentView->ViewId, 31);
}

TEST_F(MainWindowTest, ViewsSwitchLayersAndKeepInsetLayers) {
    auto w = loaded();
    // View 2 lists Lines, and lists Points with 0. Polys is not listed but stays visible as the
    // inset layer.
    w->treeNodeDoubleClick("2V");
    EXPECT_EQ(w->CurrentView->ViewId, 2);
    EXPECT_TRUE(w->Themes.item("Polys")->Visible);  // inset layers stay visible
    EXPECT_TRUE(w->Themes.item("Lines")->Visible);
    EXPECT_FALSE(w->Themes.item("Points")->Visible);  // listed with Visible 0
    EXPECT_FALSE(visible(*w, "Points"));

    // A view of another map asks, and on Yes shows the view clicked.
    ui_.answerMessage(ui::Answer::No).answerMessage(ui::Answer::Yes);
    // The two queued answers reply to the two questions in order, so the first double click on 23V
    // is refused and the second accepted.
    w->treeNodeDoubleClick("23V");
    EXPECT_EQ(w->CurrentMap->MapId, 1);  // declined
    w->treeNodeDoubleClick("23V");
    EXPECT_EQ(w->CurrentMap->MapId, 2);
    EXPECT_EQ(w->CurrentView->ViewId, 23);
    const auto messages = ui_.messages();
    EXPECT_EQ(messages.back().text, "Load Layers for Map: Other ?");
    EXPECT_EQ(messages.back().buttons, ui::Buttons::YesNo);
    EXPECT_FALSE(w->button("rationale")->isEnabled());

    // A view with sub-views has no layers; the current map's node does nothing.
    w->treeNodeDoubleClick("22V");
    // View 22 holds sub-view 23, so it has no layers, and only the status panel reports it.
    EXPECT_EQ(w->panelText("msg"), "View : Group doesn't have layers");
    const auto asked = ui_.messages().size();
    // Map 2 is already current, so its node asks no question and the message count must not grow.
    w->treeNodeDoubleClick("2M");
    EXPECT_EQ(ui_.messages().size(), asked);

    // Tree clicks enable the description button by the node's page.
    w->treeNodeClick("1M");
    // Map 1's row names us.html, so the node enables html. The root has no page.
    EXPECT_TRUE(w->button("html")->isEnabled());
    w->treeNodeClick("root");
    EXPECT_FALSE(w->button("html")->isEnabled());
}

TEST_F(MainWindowTest, ActiveLayerEnablesItsButtons) {
    auto w = loaded();
    // The starred name is accepted and stored without the asterisk. Polys has an IdField and an
    // Html page but no label field. Lines has only a label field, so the two buttons swap.
    w->ActivateLayer("Polys*");
    EXPECT_EQ(w->ActiveLayerName, "Polys");
    EXPECT_TRUE(w->button("id")->isEnabled());
    EXPECT_TRUE(w->button("html")->isEnabled());
    EXPECT_FALSE(w->button("maptips")->isEnabled());
    w->ActivateLayer("Lines");
    EXPECT_TRUE(w->button("maptips")->isEnabled());
    EXPECT_FALSE(w->button("id")->isEnabled());
    // The starred caption also reaches the Lines record. After a refresh, the map layer is not
    // drawn.
    w->ToggleLayerVisibility("Lines*");
    EXPECT_FALSE(w->Themes.item("Lines")->Visible);
    w->MapArea()->Refresh();
    EXPECT_FALSE(visible(*w, "Lines"));  // switched off: never drawn
}

TEST_F(MainWindowTest, ZoomToolsAndPreviousExtent) {
    auto w = loaded();
    mapcomponent::Map& map = *w->MapArea();
    const mapcomponent::Rectangle full = map.Extent();

    // No earlier extent exists yet, so the previous-extent button leaves the full extent.
    w->toolbarClick("zoomprevious");  // right after start-up: nothing changes
    EXPECT_EQ(map.Extent(), full);

    w->toolbarClick("zo");
    EXPECT_EQ(w->CurrentTool, 1);
    EXPECT_EQ(map.MousePointer(), 52);
    // With zo, a click at the centre doubles the width about that point and keeps the old extent
    // in PreviousExtent.
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_NEAR(map.Extent().width(), full.width() * 2, 1e-6);
    EXPECT_EQ(w->PreviousExtent, full);
    // Zoomed out beyond the full extent: a layer with maximum 1 and minimum 0.01 is hidden.
    w->Themes.item("Points")->MaxScaleFactor = 1;
    map.Refresh();
    EXPECT_FALSE(visible(*w, "Points"));

    // zoomprevious swaps the current and previous extents, so two presses return to full and then
    // back to double width.
    w->toolbarClick("zoomprevious");
    EXPECT_EQ(map.Extent(), full);
    w->toolbarClick("zoomprevious");
    EXPECT_NEAR(map.Extent().width(), full.width() * 2, 1e-6);

    w->toolbarClick("fe");
    EXPECT_NEAR(map.Extent().width(), full.width(), 1e-6);

    // A right click redraws and changes nothing else.
    const auto before = map.Extent();
    QTest::mouseClick(&map, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(map.Extent(), before);

    w->toolbarClick("pan");
    w->toolbarClick("maptips");
    // Clicking maptips does not replace the pan tool: after SetProperCursor the tool is still
    // pan's 2.
    w->SetProperCursor();
    EXPECT_EQ(w->CurrentTool, 2);
    EXPECT_EQ(map.MousePointer(), 53);
}

TEST_F(MainWindowTest, ToolsOfOtherWindowsAreHandedOn) {
    auto w = loaded();
    QStringList actions;
    // Tools handled elsewhere are passed on as signals. find and print emit actionRequested with
    // their keys, and id turns a map click into toolMouseDown carrying tool 3.
    QObject::connect(w.get(), &frmMain::actionRequested, [&](const QString& k) { actions << k; });
    std::vector<int> tools;
    QObject::connect(w.get(), &frmMain::toolMouseDown,
                     [&](int tool, int, double, double) { tools.push_back(tool); });
    w->toolbarClick("find");
    w->toolbarClick("print");
    w->toolbarClick("id");
    QTest::mouseClick(w->MapArea(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(actions, (QStringList{"find", "print"}));
    EXPECT_EQ(tools, std::vector<int>{3});
}

TEST_F(MainWindowTest, ExitAsksFirst) {
    auto w = loaded();
    // Answering No to the quit question leaves the project loaded.
    ui_.answerMessage(ui::Answer::No);
    w->toolbarClick("exit");
    const auto m = ui_.messages().back();
    EXPECT_EQ(m.text, "Really Quit?");
    EXPECT_EQ(m.title, "Ferrow Aurelith");
    EXPECT_EQ(m.icon, ui::Icon::Question);
    EXPECT_EQ(w->Themes.count(), 3);  // still open
}

TEST_F(MainWindowTest, MissingMapForTheRegionEndsStartUp) {
    // Map 1 is the map used when no region is set. Without it, load shows one message and throws
    // EndProgram.
    makeDatabase("DELETE FROM MapInfo WHERE MapId = 1;");
    auto w = std::make_unique<frmMain>();
    EXPECT_THROW(w->load({.showWindow = false, .openUserManual = false}), EndProgram);
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, "Invalid procedure call or argument");
}

TEST(RegionChooserTest, MovesAndClicksPickARegion) {
    mapcomponent::test::ensureApplication();
    frmChooser chooser;
    chooser.show();
    QWidget* picture = reinterpret_cast<QWidget*>(chooser.Picture1());
    QString picked;
    QObject::connect(&chooser, &frmChooser::regionPicked, [&](const QString& r) { picked = r; });
    // Moves set the status text to the region under the pointer. (100, 450) lies over none, so a
    // click there picks nothing.
    QTest::mouseMove(picture, QPoint(100, 300));
    EXPECT_EQ(chooser.statusText(), "Conterminous United States");
    QTest::mouseMove(picture, QPoint(100, 450));
    EXPECT_EQ(chooser.statusText(), "");
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(100, 450));
    EXPECT_TRUE(picked.isEmpty());
    // A click on a region emits regionPicked, stores the region in the global state and hides the
    // chooser. After that, moves no longer change the status.
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(300, 510));
    EXPECT_EQ(picked, "Alaska");
    EXPECT_EQ(programState().RegionName, "Alaska");
    EXPECT_FALSE(chooser.isVisible());
    QTest::mouseMove(picture, QPoint(100, 300));
    EXPECT_EQ(chooser.statusText(), "");  // no change once picked
    // The state is global, so it is reset for the tests that follow.
    programState() = ProgramState{};
}

}  // namespace
}  // namespace tractview::core::test
