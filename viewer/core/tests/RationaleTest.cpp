// The rationale tool on a small set of tract layers: plain clicks open the page of
// the topmost visible tract, Shift-clicks list the tracts of every tract layer.
#include <gtest/gtest.h>
#include <ogr_core.h>
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "viewer/core/TractRationale.h"
#include "viewer/core/frmLoadingTree.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmTractList.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::core::test {
namespace {

const std::string kQuotedTract = "Smith's \"North\" 1";

QString square(int left) {
    return QString("POLYGON ((%1 0, %2 0, %2 10, %1 10, %1 0))").arg(left).arg(left + 10);
}

// Layers from the top (index 0): TractPoints (points with TRACT, never searched),
// Gold (visible), Copper (visible), Hidden (listed with Visible 0, no DEP_TYPE).
// Under (5, 5) lie T1 in Gold, T6 in Copper and T1 again in Hidden.
class RationaleTest : public ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        using mapcomponent::test::writeShapefile;
        const QString data = QString::fromStdString(dir() + "/data");
        QDir().mkpath(data);
        writeShapefile(data, "tract_pts", wkbPoint, {{"TRACT", OFTString}},
                       {{"POINT (5 5)", {"T3"}}});
        writeShapefile(data, "gold", wkbPolygon, {{"TRACT", OFTString}, {"DEP_TYPE", OFTString}},
                       {{square(0), {"T1", "Gold"}}});
        writeShapefile(data, "copper", wkbPolygon, {{"TRACT", OFTString}, {"DEP_TYPE", OFTString}},
                       {{square(0), {"T6", "Copper"}},
                        {square(40), {QString::fromStdString(kQuotedTract), "Copper"}},
                        {square(60), {"T5", "Copper"}},
                        {square(80), {"T7", "Copper"}}});
        writeShapefile(data, "hidden", wkbPolygon, {{"TRACT", OFTString}},
                       {{square(0), {"T1"}}, {square(20), {"T4"}}});
        writeQop("Local=Yes\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() + "\r\n");
        std::string sql = std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'All tracts', NULL, 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1), (1, 3, 1), (1, 4, 0);
INSERT INTO LayerInfo (LayerId, LayerName, Html) VALUES (11, 'T1', 'rationale\T1.html'),
  (13, 'T3', 'rationale\T3.html'), (14, 'T4', 'rationale\T4.html'),
  (16, 'T6', 'rationale\T6.html'), (17, 'T7', NULL),
  (18, 'Smith''s "North" 1', 'rationale\smith.html');
)sql";
        sql += layerInsert(1, "TractPoints", 4, "tract_pts.shp", 0) +
               layerInsert(2, "Gold", 3, "gold.shp", 2) +
               layerInsert(3, "Copper", 2, "copper.shp", 2) +
               layerInsert(4, "Hidden", 1, "hidden.shp", 2);
        makeDatabase(sql);

        window_ = std::make_unique<frmMain>();
        window_->MapArea()->setFixedSize(400, 400);
        window_->MapInset()->setFixedSize(200, 200);
        window_->load({.showWindow = false, .openUserManual = false});
        ASSERT_TRUE(window_->CurrentMap);
        window_->rationale()->setPageDisplay(
            [this](const std::string& page) { pages_.push_back(page); });
    }

    // Clicks with the rationale tool at a map point (Shift held for a list).
    void click(double x, double y, int shift = 0) {
        const QPointF at = window_->MapArea()->FromMapPoint({x, y});
        window_->rationale()->ShowRationale(at.x(), at.y(), shift);
    }

    std::vector<std::string> rowTexts() {
        std::vector<std::string> rows;
        QTreeWidget* list = window_->rationale()->tractList().ListView1();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            rows.push_back((row->text(0) + "|" + row->text(1) + "|" + row->text(2)).toStdString());
        }
        return rows;
    }

    std::vector<std::string> messageTexts() {
        std::vector<std::string> texts;
        for (const auto& m : ui_.messages()) {
            texts.push_back(m.text);
        }
        return texts;
    }

    std::string page(const std::string& relative) { return storedDir() + relative; }

    std::unique_ptr<frmMain> window_;
    std::vector<std::string> pages_;
};

TEST_F(RationaleTest, PlainClickOpensTheTopmostVisibleTractsPage) {
    struct Case {
        const char* what;
        double x;
        std::vector<std::string> pages;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        // Gold lies above Copper; the point layer above both is never searched.
        {"overlap", 5, {page("rationale\\T1.html")}, {}},
        {"only a hidden layer", 25, {}, {"No tracts were found"}},
        {"a quote in the identifier", 45, {page("rationale\\smith.html")}, {}},
        {"no page row", 65, {}, {"No tracts were found"}},
        {"an empty page", 85, {}, {"No tracts were found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pages_.clear();
        const std::size_t before = ui_.messages().size();
        click(c.x, 5);
        EXPECT_EQ(pages_, c.pages);
        std::vector<std::string> messages = messageTexts();
        messages.erase(messages.begin(), messages.begin() + long(before));
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(window_->MapArea()->MousePointer(), 14);
        EXPECT_EQ(window_->rationale()->tractList().rowCount(), 0);
        EXPECT_FALSE(window_->rationale()->tractList().isVisible());
    }
}

TEST_F(RationaleTest, ShiftClickListsTractsOfEveryTractLayer) {
    // Through the map: the rationale tool and a left click with Shift held.
    window_->toolbarClick("rationale");
    const QPointF at = window_->MapArea()->FromMapPoint({5, 5});
    emit window_->MapArea()->mouseDown(1, 1, at.x(), at.y());

    // The hidden layer is searched, T1 found twice gives two rows and one tract.
    EXPECT_EQ(rowTexts(),
              (std::vector<std::string>{"T1|Gold|rationale\\T1.html",
                                        "T6|Copper|rationale\\T6.html", "T1||rationale\\T1.html"}));
    const TractCollection& found = window_->rationale()->FoundTracts();
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.find("T1")->LayerName, "Gold");
    EXPECT_EQ(found.find("T1")->DepositType, "Gold");
    EXPECT_EQ(found.find("T6")->LayerName, "Copper");
    EXPECT_TRUE(messageTexts().empty());  // the repeated key is passed over
    EXPECT_TRUE(pages_.empty());
    EXPECT_TRUE(window_->rationale()->tractList().isVisible());
    EXPECT_FALSE(window_->TractHighlight.has_value());
    EXPECT_EQ(window_->MapArea()->MousePointer(), 14);

    // Every layer with a TRACT field was counted, the point layer too.
    frmLoadingTree& progress = window_->rationale()->loadingTree();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Searching ");
    EXPECT_EQ(progress.ProgressBar1()->maximum(), 4);
    EXPECT_EQ(progress.ProgressBar1()->value(), 4);

    // A new search starts afresh; a plain click only empties the list.
    click(25, 5, 1);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"T4||rationale\\T4.html"}));
    EXPECT_EQ(window_->rationale()->FoundTracts().count(), 1);
    click(25, 5);
    EXPECT_TRUE(rowTexts().empty());
    EXPECT_EQ(window_->rationale()->FoundTracts().count(), 1);

    click(65, 5, 1);  // a tract without a page
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"No tracts were found", "No tracts were found"}));
    EXPECT_EQ(window_->rationale()->FoundTracts().count(), 0);
}

TEST_F(RationaleTest, TractListButtons) {
    click(5, 5, 1);
    frmTractList& list = window_->rationale()->tractList();
    EXPECT_EQ(list.windowTitle(), "Tract List");

    // The first row starts selected; Rationale opens the selected row's page.
    list.ListView1()->setCurrentItem(list.ListView1()->topLevelItem(1));
    list.cmdRationale()->click();
    EXPECT_EQ(pages_, std::vector<std::string>{page("rationale\\T6.html")});

    // Activate on the second T1 row draws the layer recorded for the first: Gold.
    list.ListView1()->setCurrentItem(list.ListView1()->topLevelItem(2));
    list.cmdActivate()->click();
    const auto shown = [&](const char* name) {
        const bool layer = window_->MapArea()->Layers().item(name)->Visible();
        EXPECT_EQ(layer, window_->Themes.item(name)->Visible) << name;
        return layer;
    };
    EXPECT_TRUE(shown("Gold"));
    EXPECT_FALSE(shown("Copper"));
    EXPECT_FALSE(shown("Hidden"));
    EXPECT_TRUE(shown("TractPoints"));  // not among the tracts found

    list.cmdClose()->click();
    EXPECT_FALSE(list.isVisible());
}

TEST_F(RationaleTest, ErrorsAreShownAndTheSearchGoesOn) {
    // The page query fails for each visible tract layer in turn.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir() + "/project.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE LayerInfo RENAME COLUMN Html TO Page", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    click(5, 5);
    const auto messages = ui_.messages();
    ASSERT_EQ(messages.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(messages[i].text.rfind("Error number 3078: ", 0), 0u) << messages[i].text;
        EXPECT_EQ(messages[i].icon, ui::Icon::Information);
    }
    EXPECT_EQ(messages[2].text, "No tracts were found");
    EXPECT_TRUE(pages_.empty());
}

}  // namespace
}  // namespace tractview::core::test
