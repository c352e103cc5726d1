// The table window on a small project: all records or the selection, refreshing the
// one window a layer has, moving to a record, the identifier type check, closing;
// and the lazy model reading a long table in steps.
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTableView>
#include <limits>

#include "platform/projectdb/Database.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/dialogs/Dialogs.h"
#include "viewer/dialogs/LazyTableModel.h"
#include "viewer/dialogs/frmTable.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::dialogs {
namespace {

using core::test::kSchema;
using core::test::layerInsert;

// Builds a project with two shapefile layers and opens the main window on it without showing it.
// Each test starts with Roads active.
class TableWindowTest : public core::test::ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        // The project files go in first, because the shapefiles below are written into the data
        // folder that writeData lays out.
        writeData();
        const QString data = QString::fromStdString(dir() + "/data");
        // The "O'Brien" value puts an apostrophe into the data, so the record-finding tests must
        // quote it correctly in an SQL literal.
        mapcomponent::test::writeShapefile(data, "roads", wkbLineString,
                                           {{"NAME", OFTString}, {"AREA", OFTReal}},
                                           {{"LINESTRING (0 0, 4 4)", {"A", 1.5}},
                                            {"LINESTRING (10 0, 14 4)", {"O'Brien", 2.0}},
                                            {"LINESTRING (0 16, 4 20)", {"B", 3.0}}});
        // A layer whose identifier field is a date. It exists for the test that expects the
        // identifier type to be refused.
        mapcomponent::test::writeShapefile(
            data, "dated", wkbPoint, {{"WHEN", OFTDate}},
            {{"POINT (1 1)", {"2020/01/02"}}, {"POINT (2 2)", {"2021/03/04"}}});
        writeQop("Local=Yes\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() + "\r\n");
        // Roads is keyed by the text field NAME and Dated by the date field WHEN. Both layers are
        // in view 1 of map 1.
        makeDatabase(std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1);
)sql" + layerInsert(1, "Roads", 1, "roads.shp", 1, "IdField", "'NAME'") +
                     layerInsert(2, "Dated", 2, "dated.shp", 0, "IdField", "'WHEN'"));
        window_ = std::make_unique<core::frmMain>();
        attachDialogs(*window_);
        // A fixed map size keeps the pixel positions from FromMapPoint the same on every run, so
        // clicks land on the intended feature.
        window_->MapArea()->setFixedSize(400, 400);
        window_->load({.showWindow = false, .openUserManual = false});
        window_->ActivateLayer("Roads");
    }

    void TearDown() override {
        // Destroys the window before the base fixture tears down its project, so no window object
        // outlives the files it loaded.
        window_.reset();
        ProjectTest::TearDown();
    }

    // Gives null when the theme has no table window, or when its Table is not a frmTable.
    frmTable* table(const char* layer) {
        return qobject_cast<frmTable*>(window_->Themes.item(layer)->Table.data());
    }
    // Collects the display text of column c for every row the model reports, in row order.
    QStringList column(frmTable* t, int c) {
        QStringList values;
        for (int r = 0; r < t->model()->rowCount(); ++r) {
            values << t->model()->index(r, c).data().toString();
        }
        return values;
    }

    std::unique_ptr<core::frmMain> window_;
};

TEST_F(TableWindowTest, ShowsAllRecordsThenTheSelectionInTheSameWindow) {
    window_->toolbarClick("table");
    frmTable* all = table("Roads");
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->windowTitle(), "Attributes of Roads (All)");
    EXPECT_EQ(all->RecSrc, "roads");
    // With the default database name from the .qop, the test expects AccessDb to be the project
    // folder joined to "project.db" with a backslash.
    EXPECT_EQ(all->AccessDb, dir() + "\\project.db");
    EXPECT_EQ(column(all, 0), QStringList({"A", "O'Brien", "B"}));
    EXPECT_TRUE(all->isVisible());

    auto& theme = *window_->Themes.item("Roads");
    const auto& layer = *window_->MapArea()->Layers().item("Roads")->asFeatureLayer();
    // "AREA < 2.5" keeps roads A (1.5) and O'Brien (2.0) and drops B (3.0). The title therefore
    // reads "Reselection: 2".
    theme.curRecs = layer.SearchExpression("AREA < 2.5");
    window_->ShowLyrAttribs();
    // Showing attributes again must refresh the existing window of the layer rather than open a
    // second one.
    EXPECT_EQ(table("Roads"), all);  // refreshed, not a second window
    EXPECT_EQ(all->windowTitle(), "Attributes of Roads (Reselection: 2)");
    EXPECT_EQ(column(all, 0), QStringList({"A", "O'Brien"}));
    EXPECT_TRUE(window_->button("exptable")->isEnabled());
    EXPECT_TRUE(window_->button("featrec")->isEnabled());

    // An empty selection shows nothing new.
    theme.curRecs = layer.SearchExpression("AREA > 100");
    // The previous title stays, which shows the empty result was not loaded into the window.
    window_->ShowLyrAttribs();
    EXPECT_EQ(all->windowTitle(), "Attributes of Roads (Reselection: 2)");

    all->close();
    // Runs pending deferred deletes so the closed window is really destroyed. Only then do the
    // theme's Table link and the featrec button reflect the close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(theme.Table);
    EXPECT_FALSE(window_->button("featrec")->isEnabled());
    EXPECT_TRUE(ui_.messages().empty());
}

// A database chosen with the chooser's Browse button is named by its full path.
TEST_F(TableWindowTest, OpensAProjectDatabaseNamedByItsFullPath) {
    // A full path set as the project database name is expected to reach AccessDb unchanged, with
    // forward slashes.
    core::programState().ProjectDbName = dir() + "/project.db";
    window_->toolbarClick("table");
    frmTable* t = table("Roads");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->AccessDb, dir() + "/project.db");
    EXPECT_EQ(column(t, 0), QStringList({"A", "O'Brien", "B"}));
    // The map point (2, 18) lies on road B, the line from (0 16) to (4 20), which is row 2 of the
    // grid.
    const QPointF onB = window_->MapArea()->FromMapPoint({2, 18});
    window_->GoToFeatureRecord(onB.x(), onB.y());
    EXPECT_EQ(t->dbgTable()->currentIndex().row(), 2);
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(TableWindowTest, RecordToolMovesTheGridToTheFeaturesRow) {
    window_->toolbarClick("table");
    frmTable* t = table("Roads");
    ASSERT_NE(t, nullptr);
    // The apostrophe is doubled inside the SQL literal, so the expression matches O'Brien in row
    // 1.
    t->ShowRecord("NAME = 'O''Brien'");
    EXPECT_EQ(t->dbgTable()->currentIndex().row(), 1);

    const QPointF onB = window_->MapArea()->FromMapPoint({2, 18});
    window_->GoToFeatureRecord(onB.x(), onB.y());
    EXPECT_EQ(t->dbgTable()->currentIndex().row(), 2);
    // A criterion that matches nothing leaves the current row where the map click put it.
    t->ShowRecord("NAME = 'nobody'");  // no match: the grid stays
    EXPECT_EQ(t->dbgTable()->currentIndex().row(), 2);
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(TableWindowTest, DateIdentifierCannotFindItsFeature) {
    window_->ActivateLayer("Dated");
    window_->toolbarClick("table");
    frmTable* t = table("Dated");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 2);
    // Moving the grid's current row makes the window look up the feature by its WHEN date. That
    // lookup gives exactly one message.
    t->dbgTable()->setCurrentIndex(t->model()->index(1, 0));
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, "Unsupported type for idField.");
}

TEST_F(TableWindowTest, ClosingUnlinksTheTable) {
    // A window with no parent, linked by hand through its AccessDb, DBaseDir, DBaseFile and RecSrc
    // fields before Update.
    frmTable window(nullptr);
    window.AccessDb = dir() + "/project.db";
    window.DBaseDir = dir() + "/data";
    window.DBaseFile = "roads";
    window.RecSrc = "roads";
    window.Update();
    EXPECT_EQ(window.model()->rowCount(), 3);
    // After close, the model is empty and ShowRecord throws, since the window is no longer linked
    // to a table.
    window.close();
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_THROW(window.ShowRecord("NAME = 'A'"), std::runtime_error);

    // A table that cannot be linked leaves the window empty and silent.
    window.DBaseFile = "missing";
    // Update on a file that cannot be opened empties the model without showing any message.
    window.Update();
    EXPECT_EQ(window.model()->rowCount(), 0);
    EXPECT_TRUE(ui_.messages().empty());
}

// A selection of 200,000 real places is far beyond one statement's list of values:
// the window still shows every selected row, and only those.
class LargeSelectionTableTest : public core::test::ProjectTest {
  protected:
    // The real places with a unique ID (their record number) added in front.
    bool writePlaces() const {
        // Returns false, so the caller skips, when the shared data folder or the zip inside it is
        // absent.
        const QString gis = mapcomponent::test::testDataFolder();
        const std::string zip = gis.toStdString() + "/big/points_places_minerals.zip";
        if (gis.isEmpty() || !QFileInfo::exists(QString::fromStdString(zip))) {
            return false;
        }
        // GDAL's /vsizip/ prefix reads the shapefile straight out of the zip without unpacking it.
        GDALDatasetH source = GDALOpenEx(("/vsizip/" + zip + "/points_places_minerals.shp").c_str(),
                                         GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (source == nullptr) {
            return false;
        }
        // The SQL puts the feature id in front as ID. For a shapefile the ids start at 0, so ID
        // equals the record number and every value is unique.
        const char* arguments[] = {"-sql", "SELECT FID AS ID, * FROM points_places_minerals",
                                   "-lco", "ENCODING=UTF-8", nullptr};
        GDALVectorTranslateOptions* options =
            GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
        // A null destination makes GDAL create places.shp from the single source dataset.
        GDALDatasetH copy = GDALVectorTranslate((dir() + "/data/places.shp").c_str(), nullptr, 1,
                                                &source, options, nullptr);
        GDALVectorTranslateOptionsFree(options);
        GDALClose(source);
        // Closing the new dataset writes it out. A null result means the translation failed.
        if (copy != nullptr) {
            GDALClose(copy);
        }
        return copy != nullptr;
    }
};

TEST_F(LargeSelectionTableTest, ShowsEverySelectedRow) {
    writeData();
    if (!writePlaces()) {
        GTEST_SKIP() << "the big points file of the test data is not there";
    }
    writeQop("Local=Yes\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() + "\r\n");
    makeDatabase(std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1);
)sql" + layerInsert(1, "Places", 1, "places.shp", 0, "IdField", "'ID'"));
    core::frmMain window;
    attachDialogs(window);
    window.MapArea()->setFixedSize(200, 200);
    window.load({.showWindow = false, .openUserManual = false});
    window.ActivateLayer("Places");
    auto& theme = *window.Themes.item("Places");
    const auto& layer = *window.MapArea()->Layers().item("Places")->asFeatureLayer();
    // IDs 30000 through 229999 give exactly 200000 records.
    theme.curRecs = layer.SearchExpression("ID >= 30000 AND ID < 230000");
    ASSERT_EQ(theme.curRecs->count(), 200000);

    window.ShowLyrAttribs();
    auto* table = qobject_cast<frmTable*>(theme.Table.data());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->windowTitle(), "Attributes of Places (Reselection: 200000)");
    auto* model = table->model();
    // Asks for a row far past the end, so the lazy model reads every batch until the cursor runs
    // out.
    model->fetchUntil(std::numeric_limits<int>::max() - 1);
    ASSERT_EQ(model->rowCount(), 200000);
    long long sum = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        sum += model->index(row, 0).data().toLongLong();
    }
    // IDs 30000 to 229999 sum to (30000 + 229999) × 200000 / 2 = 25,999,900,000. A missing,
    // repeated or unselected row would change that total. The value does not fit in an int, which
    // is why a long long is used.
    EXPECT_EQ(sum, (30000LL + 229999LL) * 200000 / 2);  // each selected ID once
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(TableWindowTest, LazyModelReadsALongTableInSteps) {
    // A table of 1000 rows numbered 0 to 999, built by a recursive CTE.
    makeDatabase(
        "CREATE TABLE t (n INTEGER);"
        "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < 999) "
        "INSERT INTO t SELECT n FROM c;",
        "long.db");
    projectdb::Database db(dir() + "/long.db");
    LazyTableModel model;
    model.setBatchSize(100);
    model.setCursor(db.openCursor("SELECT n FROM t"));
    // With a batch size of 100, setting the cursor reads only the first batch.
    EXPECT_EQ(model.rowCount(), 100);
    EXPECT_TRUE(model.canFetchMore());
    model.fetchMore();
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_EQ(model.index(199, 0).data().toString(), "199");
    // Row 950 lies in the last batch, so all 1000 rows are read and true is expected.
    EXPECT_TRUE(model.fetchUntil(950));
    EXPECT_EQ(model.rowCount(), 1000);
    // Row 1000 does not exist, since rows are numbered 0 to 999. The cursor is used up, so false
    // is expected.
    EXPECT_FALSE(model.fetchUntil(1000));
    EXPECT_FALSE(model.canFetchMore());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "n");
}

}  // namespace
}  // namespace tractview::dialogs
