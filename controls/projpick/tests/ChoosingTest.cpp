/*
 * Tests how the chooser, hosted in its start-up window, turns clicks and its Ok and Cancel buttons
 * into a chosen database path. Most tests load the fixture's three-definition file and show the
 * window so rows can be clicked. They then check the recorded messages, the window's visibility
 * and DbPath. A successful choice hides the window; a refused one keeps it open with an empty
 * path.
 */
#include "controls/projpick/frmAddDBDef.h"
#include "controls/projpick/tests/ChooserFixture.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace tractview::projpick::test {
namespace {

using Choosing = ChooserTest;

TEST_F(Choosing, OkWithoutAClickedRowSaysSo) {
    loadFile(threeDefinitions());
    showHost();
    // Queues the answer for the one expected message box, so it returns without a real window.
    ui_.answerMessage(ui::Answer::Ok);
    control()->cmdOk()->click();

    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0],
              (ui::MessageBoxRequest{"No item was selected", "projpick", ui::Icon::None}));
    EXPECT_TRUE(host_->isVisible());
}

TEST_F(Choosing, ADefinitionWithoutItsFileKeepsTheWindowOpen) {
    loadFile(threeDefinitions());
    showHost();
    // Row 2 is Conus, whose database file the fixture never writes.
    clickRow(2);
    EXPECT_EQ(control()->CurrentItem(), "Conus");
    ui_.answerMessage(ui::Answer::Ok);
    control()->cmdOk()->click();

    ASSERT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(ui_.messages()[0], (ui::MessageBoxRequest{"The data file for Conus does not exist",
                                                        "projpick", ui::Icon::Critical}));
    EXPECT_TRUE(host_->isVisible());
    EXPECT_TRUE(control()->DbPath().empty());

    control()->cmdCancel()->click();
    EXPECT_FALSE(host_->isVisible());
    EXPECT_TRUE(control()->DbPath().empty()) << "a failed choice is no choice";
}

TEST_F(Choosing, AnExistingDatabaseIsChosenAsStoredAndHidesTheHost) {
    // Details shows rows in a different item view from the other styles, so the double-click is
    // tried in each.
    for (ViewStyle style : {ViewStyle::LargeIcons, ViewStyle::List, ViewStyle::Details}) {
        SCOPED_TRACE(static_cast<int>(style));
        // The View key holds the style's number, so the list loads in that style.
        loadFile(threeDefinitions(std::to_string(static_cast<int>(style))));
        showHost();
        doubleClickRow(1);

        EXPECT_TRUE(messageTexts().empty());
        EXPECT_FALSE(host_->isVisible());
        // DbPath is the path as written in the file, with backslashes.
        EXPECT_EQ(control()->DbPath(), stored(path("alaska.db")));
        EXPECT_EQ(control()->ProjectName(), "Alaska");
    }
}

TEST_F(Choosing, AStoredProjectPathAndARelativeDatabaseAsTheViewerGivesThem) {
    // The viewer names its project file with backslashes and keeps databases beside
    // it; the current folder is elsewhere.
    writeFile(qopPath(), threeDefinitions());
    writeFile(path("test.db"), "");
    // The project path is given in stored form with backslashes, and the relative test.db must
    // still be found beside it.
    control()->setIniFile(stored(qopPath()));
    control()->LoadView();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Conus", "Test"}));
    showHost();
    doubleClickRow(3);
    EXPECT_TRUE(messageTexts().empty());
    EXPECT_EQ(control()->DbPath(), "test.db");
    EXPECT_FALSE(host_->isVisible());
}

TEST_F(Choosing, TheCreateNewRowOpensTheAddWindowInstead) {
    loadFile(threeDefinitions());
    showHost();
    bool asked = false;
    // The runner is used in place of running the dialog modally, so the test can press Cancel
    // inside it and return.
    control()->setDialogRunner([&](QDialog& dialog) {
        asked = dynamic_cast<frmAddDBDef*>(&dialog) != nullptr;
        EXPECT_EQ(dialog.windowTitle(), "Add Database Definition");
        dynamic_cast<frmAddDBDef&>(dialog).cmdCancel()->click();
    });
    doubleClickRow(0);

    EXPECT_TRUE(asked);
    EXPECT_TRUE(host_->isVisible());
    EXPECT_TRUE(control()->DbPath().empty());
    EXPECT_EQ(rowTexts().size(), 3u);
}

TEST_F(Choosing, RightButtonOverADefinitionPopsUpTheDefinitionMenu) {
    loadFile(threeDefinitions());
    showHost();
    QMenu* menu = control()->mnuDefinition();

    // Row 0 is the create-new row, which brings up no definition menu.
    clickRow(0, Qt::RightButton);
    EXPECT_FALSE(menu->isVisible()) << "not over the createNew row";

    clickRow(3, Qt::RightButton);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(control()->CurrentItem(), "Test");
    menu->hide();
}

TEST_F(Choosing, TheStartUpWindowAnswersThePathOrNothing) {
    writeFile(qopPath(), threeDefinitions());
    struct Case {
        const char* what;
        bool choose;
        std::string expected;
    };
    const Case cases[] = {
        {"chosen", true, stored(path("alaska.db"))},
        {"cancelled", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool answered = false;
        // selectProjectDatabase blocks in exec, so the answer is scheduled to run from inside its
        // modal loop.
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* select = dynamic_cast<frmMdbSelect*>(window);
                if (select == nullptr || !select->isVisible()) {
                    continue;
                }
                answered = true;
                EXPECT_EQ(select->windowTitle(), "Select GeoDatabase");
                QartoSelectProj* chooser = select->control();
                if (c.choose) {
                    // Marks row 1, Alaska, as clicked without a mouse event.
                    chooser->ListView1()->setClickedRow(1);
                    chooser->cmdOk()->click();
                } else {
                    chooser->cmdCancel()->click();
                }
            }
        });
        EXPECT_EQ(selectProjectDatabase(qopPath()), c.expected);
        EXPECT_TRUE(answered);
    }
}

}  // namespace
}  // namespace tractview::projpick::test
