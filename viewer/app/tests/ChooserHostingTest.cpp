// The viewer hosting the project chooser, as the program wires it: a project file
// with Multiple=Yes lists two databases, the one picked in the chooser window opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "controls/projpick/frmMdbSelect.h"
#include "viewer/core/AppError.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Startup.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core::test {
namespace {

class ChooserHosting : public ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        setDatabaseChooser([](const std::string& projectFile) {
            return projpick::selectProjectDatabase(projectFile);
        });
        writeData();
        QDir().mkpath(QString::fromStdString(dir() + "/second"));
        // One database beside the project file, named relatively, and one in a folder
        // of its own, named by its full path as the chooser's file dialog gives it.
        makeDatabase(database("First map"), "first.db");
        makeDatabase(database("Second map"), "second/second.db");
        writeQop(
            "Local=Yes\r\nMultiple=Yes\r\nNumDefs=2\r\nView=3\r\n\r\n"
            "[Definition1]\r\nName=First\r\nDescription=One\r\nDatabasePath=first.db\r\n"
            "\r\n[Definition2]\r\nName=Second\r\nDescription=Two\r\nDatabasePath=" +
            storedDir() + "second\\second.db\r\n");
    }
    void TearDown() override {
        setDatabaseChooser({});
        ProjectTest::TearDown();
    }

    // A map of one layer; in chooser mode the data path is empty, so the layer's
    // folder is given in full.
    std::string database(const std::string& mapName) const {
        return std::string(kSchema) + "INSERT INTO MapInfo VALUES (1, '" + mapName +
               "', NULL, 1, 1);\n"
               "INSERT INTO ViewInfo VALUES (1, 'View', NULL, 0, 1, 1);\n"
               "INSERT INTO ViewLayer VALUES (1, 1, 1);\n" +
               layerInsert(1, "Polys", 1, "polys.shp", 2) + "UPDATE LayerInfo SET ShapePath = '" +
               storedDir() + "data';\n";
    }

    // Answers the chooser window once it shows: picks a row (0 cancels).
    void answerChooser(int row) {
        QTimer::singleShot(0, [this, row] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* select = dynamic_cast<projpick::frmMdbSelect*>(window);
                if (select == nullptr || !select->isVisible()) {
                    continue;
                }
                shown_ = true;
                projpick::QartoSelectProj* chooser = select->control();
                // Never a click that would open another modal window or leave this
                // one waiting: a failed pick cancels, and the test sees no database.
                if (row > 0 && std::size_t(row) <= chooser->definitions().Count()) {
                    chooser->ListView1()->setClickedRow(row);
                    chooser->cmdOk()->click();
                }
                if (select->isVisible()) {
                    chooser->cmdCancel()->click();
                }
            }
        });
    }

    bool shown_ = false;
};

TEST_F(ChooserHosting, TheChosenDatabaseOpens) {
    struct Case {
        int row;
        std::string database;
        std::string mapName;
    };
    const Case cases[] = {
        {1, "first.db", "First map"},
        {2, storedDir() + "second\\second.db", "Second map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        shown_ = false;
        answerChooser(c.row);
        frmMain window;
        window.MapArea()->setFixedSize(200, 200);
        window.load({.showWindow = false, .openUserManual = false});
        EXPECT_TRUE(shown_);
        EXPECT_EQ(programState().ProjectDbName, c.database);
        ASSERT_TRUE(window.CurrentMap);
        EXPECT_EQ(window.CurrentMap->MapName, c.mapName);
        EXPECT_EQ(window.MapArea()->Layers().count(), 1);
        EXPECT_EQ(programState().DataPath, "");
    }
    EXPECT_TRUE(ui_.calls().empty());  // no "does not exist", no "Unable to locate"
}

TEST_F(ChooserHosting, ClosingTheChooserEndsTheProgramSilently) {
    answerChooser(0);
    frmMain window;
    EXPECT_THROW(window.load({.showWindow = false, .openUserManual = false}), EndProgram);
    EXPECT_TRUE(shown_);
    EXPECT_TRUE(ui_.calls().empty());
}

}  // namespace
}  // namespace tractview::core::test
