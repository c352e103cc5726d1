// The main window's selection side on a small project: the record source of a
// selection, clearing, going to a feature's record, the exported text and saving
// a layer's files elsewhere.
#include <gtest/gtest.h>

#include <ogr_core.h>
#include <unistd.h>
#include "platform/ui/FileFilter.h"

#include <QAction>
#include <QMouseEvent>
#include <QSignalSpy>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/projectdb/Database.h"
#include "platform/testsupport/TempFolder.h"
#include "platform/ui/FileFilter.h"
#include "platform/ui/Twips.h"
#include "viewer/core/Resources.h"
#include "viewer/core/ShapefileCopy.h"
#include "viewer/core/TableWindow.h"
#include "viewer/core/Toolbar.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::core::test {
namespace {

namespace fs = std::filesystem;
using test_support::readBytes;

// Roads with text identifiers (one holding a quote) and Polys with numeric ones.
class SelectionTest : public ProjectTest {
  protected:
    // Roads is a line layer whose identifier is the text field NAME, including values with a
    // single and a double quote. Polys identifies features by the numeric VAL.
    void SetUp() override {
        ProjectTest::SetUp();
        writeData();
        mapcomponent::test::writeShapefile(QString::fromStdString(dir() + "/data"), "roads",
                                           wkbLineString, {{"NAME", OFTString}, {"AREA", OFTReal}},
                                           {{"LINESTRING (0 0, 4 4)", {"A", 1.5}},
                                            {"LINESTRING (10 0, 14 4)", {"O'Brien", 2.0}},
                                            {"LINESTRING (0 16, 4 20)", {"B", 3.0}},
                                            {"LINESTRING (16 16, 20 20)", {"Say \"hi\"", 4.0}}});
        // DataPath is the folder in its stored form with a trailing backslash.
        writeQop("Local=Yes\r\nDefaultDb=project.db\r\nDataPath=" + storedDir() + "\r\n");
        makeDatabase(std::string(kSchema) + R"sql(
INSERT INTO MapInfo VALUES (1, 'Conterminous US', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Everything', NULL, 0, 1, 1);
INSERT INTO ViewLayer VALUES (1, 1, 1), (1, 2, 1);
)sql" + layerInsert(1, "Roads", 1, "roads.shp", 1, "IdField", "'NAME'") +
                     layerInsert(2, "Polys", 2, "polys.shp", 2, "IdField", "'VAL'"));
        // The third argument 1 overwrites any value already set in the environment.
        setenv("TRACTVIEW_TEXT_EDITOR", "true", 1);  // no editor window from a test
        window_ = std::make_unique<frmMain>();
        window_->MapArea()->setFixedSize(400, 400);
        window_->load({.showWindow = false, .openUserManual = false});
        // Roads starts as the active layer, which the record and save tests rely on.
        window_->ActivateLayer("Roads");
    }

    void TearDown() override {
        // The window is destroyed first, while the environment, UI service and program folder it
        // was built with still exist.
        window_.reset();
        unsetenv("TRACTVIEW_TEXT_EDITOR");
        ProjectTest::TearDown();
    }

    mapcomponent::FeatureLayer& layer(const char* name) {
        // The named layer must be a feature layer, because the result is dereferenced without a
        // check.
        return *window_->MapArea()->Layers().item(name)->asFeatureLayer();
    }
    void select(const char* layerName, const char* expression) {
        window_->ActivateLayer(layerName);
        // This sets a selection directly from an attribute search, without going through the mouse
        // tools.
        window_->Themes.item(layerName)->curRecs = layer(layerName).SearchExpression(expression);
    }

    std::unique_ptr<frmMain> window_;
};

TEST_F(SelectionTest, SelectionSqlListsTheIdentifiersQuotedByType) {
    select("Roads", "NAME IN ('A', 'B')");
    EXPECT_EQ(window_->BuildSelectionSql(), "select * from roads where [NAME] IN ('A','B')");

    // A quote in a value stays inside its literal, and the text runs on the linked table.
    select("Roads", "AREA < 2.5");
    const std::string sql = window_->BuildSelectionSql();
    EXPECT_EQ(sql, "select * from roads where [NAME] IN ('A','O''Brien')");
    // Linking the roads dBASE table and running the built SQL on it checks that the quoting
    // actually matches both rows.
    window_->ProjectDb()->linkDbaseTable("roads", dir() + "/data", "roads");
    EXPECT_EQ(window_->ProjectDb()->openRecordSet(sql).recordCount(), 2u);
    // The link is removed so the table does not stay attached to the project database.
    window_->ProjectDb()->unlinkTable("roads");

    select("Polys", "VAL <> 20");
    // VAL <> 20 leaves 10 and 30. Numeric identifiers are listed without quotes.
    EXPECT_EQ(window_->BuildSelectionSql(), "select * from polys where [VAL] IN (10,30)");
}

TEST_F(SelectionTest, PolygonSelectionSetsTheSelectionAndAsksForTheTable) {
    window_->ActivateLayer("Polys");
    QSignalSpy requests(window_.get(), &frmMain::actionRequested);
    mapcomponent::Map& map = *window_->MapArea();
    // Map points become twips through FromMapPoint, then pixels, because the mouse events take
    // widget pixels.
    const auto pixel = [&map](double x, double y) {
        const QPointF twips = map.FromMapPoint({x, y});
        return QPoint(int(ui::twipsToPixelsX(twips.x())), int(ui::twipsToPixelsY(twips.y())));
    };
    const auto post = [&map](QEvent::Type type, QPoint at) {
        QCoreApplication::postEvent(
            &map,
            new QMouseEvent(type, at, map.mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                            Qt::NoModifier));
    };
    // The press at a is sent at once while the posted events wait in the queue, so the press comes
    // first and the release, click and double-click follow in posted order. The checks straight
    // after rely on those queued events having been handled by the time sendEvent returns.
    const auto drawPolygon = [&](QPoint a, QPoint b, QPoint c) {
        post(QEvent::MouseButtonRelease, a);
        post(QEvent::MouseButtonPress, b);
        post(QEvent::MouseButtonRelease, b);
        post(QEvent::MouseButtonDblClick, c);
        QMouseEvent press(QEvent::MouseButtonPress, a, map.mapToGlobal(a), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&map, &press);
    };
    window_->button("spsel")->trigger();
    EXPECT_EQ(window_->CurrentTool, tool::SelectFeatures);

    // A triangle over the two upper squares (10..20) only.
    drawPolygon(pixel(9, 9), pixel(21, 9), pixel(21, 21));
    const auto& selection = window_->Themes.item("Polys")->curRecs;
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->count(), 2);
    ASSERT_EQ(requests.count(), 1);
    // The single request asks for the table window, named "table".
    EXPECT_EQ(requests[0][0].toString(), "table");
    EXPECT_EQ(map.MousePointer(), 2);  // the tool's cursor is back

    // A polygon over empty ground keeps the selection and asks for nothing.
    drawPolygon(pixel(6, 0.5), pixel(9, 0.5), pixel(9, 3));
    // The pointer comparison shows the earlier selection object is kept, not replaced by an empty
    // one.
    EXPECT_EQ(window_->Themes.item("Polys")->curRecs, selection);
    EXPECT_EQ(requests.count(), 1);
}

TEST_F(SelectionTest, ClearingDropsTheSelectionAndClosesTheTableWindow) {
    select("Roads", "NAME = 'A'");
    auto table = std::make_unique<QWidget>();
    table->show();
    // A plain widget stands in as the layer's open table, so clearing can be seen to hide it.
    window_->Themes.item("Roads")->Table = table.get();
    window_->RefreshButtons();
    EXPECT_TRUE(window_->button("exptable")->isEnabled());

    // Clearing drops the records, forgets and hides the table window, and turns off both buttons
    // that depend on a selection.
    window_->toolbarClick("clearsel");
    EXPECT_FALSE(window_->Themes.item("Roads")->curRecs);
    EXPECT_FALSE(window_->Themes.item("Roads")->Table);
    EXPECT_FALSE(table->isVisible());
    EXPECT_FALSE(window_->button("clearsel")->isEnabled());
    EXPECT_FALSE(window_->button("exptable")->isEnabled());
}

// A table window that remembers what it was asked to show.
class RecordingTable : public QWidget, public TableWindow {
  public:
    // Each expression the window asks to show is kept in call order.
    void ShowRecord(const std::string& expression) override { shown.push_back(expression); }
    std::vector<std::string> shown;
};

TEST_F(SelectionTest, RecordToolAsksTheTableWindowForTheFeatureClicked) {
    mapcomponent::Map& map = *window_->MapArea();
    // The O'Brien road runs from (10,0) to (14,4), so (12,2) lies on it; (7,12) is away from every
    // road.
    const QPointF onOBrien = map.FromMapPoint({12, 2});
    const QPointF nowhere = map.FromMapPoint({7, 12});

    // With no table window open, the click only produces a critical message.
    window_->GoToFeatureRecord(onOBrien.x(), onOBrien.y());
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, "Feature table must be open to select record");
    EXPECT_EQ(ui_.messages()[0].icon, ui::Icon::Critical);

    RecordingTable table;
    window_->Themes.item("Roads")->Table = &table;
    window_->GoToFeatureRecord(nowhere.x(), nowhere.y());  // nothing there: silent
    window_->GoToFeatureRecord(onOBrien.x(), onOBrien.y());
    // The identifier is matched by a text literal with its quote doubled. For Polys the numeric
    // VAL is written bare, as in "VAL = 10".
    EXPECT_EQ(table.shown, std::vector<std::string>{"NAME = 'O''Brien'"});
    window_->ActivateLayer("Polys");
    window_->Themes.item("Polys")->Table = &table;
    const QPointF inSquare = map.FromMapPoint({2, 2});
    window_->GoToFeatureRecord(inSquare.x(), inSquare.y());
    EXPECT_EQ(table.shown.back(), "VAL = 10");
    // Neither the empty click nor the later ones added a message.
    EXPECT_EQ(ui_.messages().size(), 1u);
}

TEST_F(SelectionTest, ExportWritesQuotedNamesAndValues) {
    select("Roads", "NAME = 'A'");
    // Every header and value is quoted, rows end in CRLF, and the real 1.5 is written as "1.5".
    EXPECT_EQ(window_->ExportSelection(), "\"NAME\",\"AREA\"\r\n\"A\",\"1.5\"\r\n");

    // Quotes inside a value are doubled, so a reader gets the value back.
    select("Roads", "AREA = 4");
    const std::string text = window_->ExportSelection();
    EXPECT_EQ(text, "\"NAME\",\"AREA\"\r\n\"Say \"\"hi\"\"\",\"4\"\r\n");

    // Typed without an extension: the dialog's filter adds ".csv".
    const std::string file = dir() + "/export.csv";
    // Answers are used in order: the first save dialog is cancelled, the second returns a name
    // without an extension.
    ui_.answerSaveFile(std::nullopt).answerSaveFile(dir() + "/export");
    window_->SaveExportText(text);  // cancelled
    EXPECT_FALSE(fs::exists(file));
    window_->SaveExportText(text);
    // The saved file holds the text followed by one more CRLF.
    EXPECT_EQ(readBytes(file), text + "\r\n");
    // The last recorded UI call is the second save dialog. Its first filter supplies the "csv"
    // extension.
    const auto& request = std::get<ui::FileDialogRequest>(ui_.calls().back());
    EXPECT_EQ(request.title, "Save Table Results");
    EXPECT_EQ(request.fileName, "");
    EXPECT_EQ(ui::filterExtension(request.filter, 0), "csv");
    EXPECT_FALSE(fs::exists(dir() + "/export"));
}

TEST_F(SelectionTest, SavingALayerCopiesItsFilesUnderTheirOwnNames) {
    const std::string out = dir() + "/out";
    fs::create_directory(out);
    // An existing roads.dbf in the target must be overwritten by the copy.
    test_support::writeBytes(out + "/roads.dbf", "old");  // replaced
    ui_.answerSaveFile(std::nullopt).answerSaveFile(out + "/copy.shp");
    window_->SaveShapeFile();  // cancelled: nothing
    EXPECT_FALSE(fs::exists(out + "/roads.shp"));
    window_->SaveShapeFile();
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        EXPECT_EQ(readBytes(out + "/roads" + ext), readBytes(dir() + "/data/roads" + ext)) << ext;
    }
    // The name typed in the dialog only chooses the folder; the files keep the layer's own name,
    // roads.
    EXPECT_FALSE(fs::exists(out + "/copy.shp"));
    const auto& request = std::get<ui::FileDialogRequest>(ui_.calls().back());
    EXPECT_EQ(request.title, "Save selected layer as");
    EXPECT_EQ(request.fileName, "roads.shp");
    EXPECT_TRUE(ui_.messages().empty());

    // With no active layer, saving only shows "No layer selected" under the application title.
    window_->ActivateLayer("");
    window_->SaveShapeFile();
    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0].text, "No layer selected");
    EXPECT_EQ(ui_.messages()[0].title, LoadResString(res::AppTitle));
}

TEST(LayerCopyTest, FailuresLeaveSourcesAndTargetAsTheyWere) {
    test_support::TempFolder temp;
    const fs::path source = temp / "src";
    fs::create_directory(source);
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        test_support::writeBytes(source / (std::string("roads") + ext), std::string("data") + ext);
    }
    test_support::writeBytes(temp / "plain", "a file");
    const fs::path partial = temp / "partial";
    fs::create_directory(partial);
    // Without a roads.prj, the layer's files are the .shp, .shx and .dbf.
    const std::vector<std::string> files = layerFiles(source.string(), "roads", false);
    ASSERT_EQ(files.size(), 3u);

    struct Case {
        const char* what;
        std::vector<std::string> files;
        fs::path target;
    };
    std::vector<std::string> withMissing = files;
    // roads.prj is listed but never written, so copying it must fail.
    withMissing.push_back((source / "roads.prj").string());
    const Case cases[] = {
        {"onto itself", files, source},
        {"under a regular file", files, temp / "plain" / "sub"},
        {"a missing file", withMissing, partial},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(copyLayerFiles(c.files, c.target.string())) << c.what;
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            EXPECT_EQ(readBytes(source / (std::string("roads") + ext)), std::string("data") + ext)
                << c.what;
        }
    }
    // The missing file makes the whole copy fail without leaving the files copied before it in
    // partial.
    EXPECT_TRUE(fs::is_empty(partial));  // nothing half-copied
}

TEST(LayerCopyTest, ReadOnlyFolderTakesNothing) {
    // Root ignores the folder permissions below, so the test would not fail for it.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into read-only folders";
    }
    test_support::TempFolder temp;
    for (const char* ext : {".shp", ".shx", ".dbf"}) {
        test_support::writeBytes(temp / (std::string("roads") + ext), "data");
    }
    const std::vector<std::string> files = layerFiles(temp.str(), "roads", false);
    const fs::path readOnly = temp / "readonly";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(copyLayerFiles(files, readOnly.string()));
    // Write permission is restored so the folder can be listed and the temporary folder removed.
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(readOnly));
}

TEST(LayerCopyTest, AnOpenTargetIsReplacedWhileItsReaderKeepsTheOldContent) {
    test_support::TempFolder temp;
    const fs::path source = temp / "src";
    const fs::path target = temp / "dst";
    fs::create_directories(source);
    fs::create_directories(target);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        test_support::writeBytes(source / (std::string("roads") + ext), std::string("new") + ext);
    }
    test_support::writeBytes(target / "roads.shp", "old");
    // The reader opens the old roads.shp before the copy and keeps its handle throughout.
    std::ifstream open(target / "roads.shp", std::ios::binary);
    const std::vector<std::string> files = layerFiles(source.string(), "roads", false);
    EXPECT_EQ(files.size(), 4u);  // the coordinate system travels with the layer
    ASSERT_TRUE(copyLayerFiles(files, target.string()));
    EXPECT_EQ(readBytes(target / "roads.shp"), "new.shp");
    EXPECT_EQ(readBytes(target / "roads.prj"), "new.prj");
    std::string held;
    // The reader still gets the old bytes, so the target was replaced by a new file rather than
    // overwritten in place.
    std::getline(open, held);
    EXPECT_EQ(held, "old");
    EXPECT_EQ(readBytes(source / "roads.shp"), "new.shp");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 4);
}

// Fails one rename, counted from the first, as a folder that fills up or goes away can.
class OneRenameFails : public profile::FileOps {
  public:
    explicit OneRenameFails(int failing) : failing_(failing) {}
    // Calls are counted from 1, and only the call numbered failing_ returns -1 with errno set to
    // EIO. Every other call goes to the real rename.
    int rename(const char* from, const char* to) override {
        if (++calls_ == failing_) {
            errno = EIO;
            return -1;
        }
        return FileOps::rename(from, to);
    }

  private:
    int failing_;
    int calls_ = 0;
};

// The target holds an older roads layer without a coordinate system; the new one has
// one. Whichever rename fails, the target ends as it was: no mix of old and new files.
TEST(LayerCopyTest, AFailedRenameLeavesEveryOldFileInPlace) {
    test_support::TempFolder temp;
    const fs::path source = temp / "src";
    fs::create_directory(source);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        test_support::writeBytes(source / (std::string("roads") + ext), std::string("new") + ext);
    }
    const std::vector<std::string> files = layerFiles(source.string(), "roads", false);
    ASSERT_EQ(files.size(), 4u);
    // Each pass uses a fresh target folder holding three old files, with the failure moved to
    // rename 1, 2, 3 and 4 in turn.
    for (int failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
        const fs::path target = temp / ("dst" + std::to_string(failing));
        fs::create_directory(target);
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            test_support::writeBytes(target / (std::string("roads") + ext),
                                     std::string("old") + ext);
        }
        OneRenameFails ops(failing);
        // The file operations are passed in, so every rename the copy makes goes through the
        // failing wrapper.
        EXPECT_FALSE(copyLayerFiles(files, target.string(), ops));
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(target)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        // The new roads.prj must not be left behind, even though the old layer had none.
        EXPECT_EQ(names, (std::vector<std::string>{"roads.dbf", "roads.shp", "roads.shx"}))
            << "no new file, no temporary or kept file is left";
        for (const char* ext : {".shp", ".shx", ".dbf"}) {
            EXPECT_EQ(readBytes(target / (std::string("roads") + ext)), std::string("old") + ext);
        }
    }
}

}  // namespace
}  // namespace tractview::core::test
