/*
 * Tests the definition menu and the add and properties windows as they change both the list and
 * the project file. The helpers read the file back through an INI parser and trigger menu items by
 * their text. They script each window through the chooser's dialog runner, so every window is
 * answered inside the call that opens it. Checks cover the exact bytes written, the .bak copy made
 * on delete, section renumbering, and cases that must leave the file untouched.
 */
#include "controls/projpick/frmAddDBDef.h"
#include "controls/projpick/frmProperties.h"
#include "controls/projpick/tests/ChooserFixture.h"
#include "platform/profile/IniText.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <filesystem>

namespace tractview::projpick::test {
namespace {

using profile::IniText;

class DefinitionEdit : public ChooserTest {
  protected:
    IniText fileText() const { return IniText(readFile(qopPath())); }
    std::string value(const std::string& section, const std::string& key) const {
        // A missing key reads as "(missing)", so a check can tell it apart from an empty value.
        return fileText().value(section, key).value_or("(missing)");
    }

    void trigger(QMenu* menu, const char* text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(text)) {
                action->trigger();
                return;
            }
        }
        // Reached only when no action has exactly this text, including its & mnemonic.
        ADD_FAILURE() << "no menu item " << text;
    }

    // Answers the add window: types each attempt and presses "Ok" (or "Cancel"
    // for an attempt with no name).
    struct Attempt {
        std::string name, description, path;
    };
    void answerAddWindow(std::vector<Attempt> attempts) {
        // The attempts are copied into the runner, which outlives this call.
        control()->setDialogRunner([attempts](QDialog& dialog) {
            auto& form = dynamic_cast<frmAddDBDef&>(dialog);
            for (const Attempt& attempt : attempts) {
                // A refused Ok leaves the window open, so the next attempt retypes into the same
                // form.
                form.fields()->setTexts(attempt.name, attempt.description, attempt.path);
                (attempt.name.empty() && attempt.path.empty() ? form.cmdCancel() : form.cmdOk())
                    ->click();
            }
        });
    }
};

TEST_F(DefinitionEdit, ANewDefinitionIsAppendedToTheListAndTheFile) {
    const std::string original = threeDefinitions();
    loadFile(original);
    ui_.answerMessage(ui::Answer::Ok);
    // The first attempt lacks a path and draws the one message; the second is accepted.
    answerAddWindow({{"Nevada", "Great Basin", ""}, {"Nevada", "Great Basin", "nevada.db"}});
    trigger(control()->mnuDefinition(), "&New");

    EXPECT_EQ(
        messageTexts(),
        (std::vector<std::string>{"You must specify a name and path for the database definition"}));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Conus", "Test", "Nevada"}));
    EXPECT_EQ(control()->definitions().Item("Nevada").DbPath, "nevada.db");
    // The count line becomes 4 and all earlier bytes stay as they were. The new section is
    // appended after a blank line.
    EXPECT_EQ(readFile(qopPath()),
              "[Project]\r\nLocal=Yes\r\nMultiple=Yes\r\nNumDefs=4\r\nView=3\r\n\r\n" +
                  original.substr(original.find("[Definition1]")) +
                  "\r\n[Definition4]\r\nName=Nevada\r\nDescription=Great Basin\r\n"
                  "DatabasePath=nevada.db\r\n");
    // Adding writes no backup file, unlike deleting.
    EXPECT_FALSE(std::filesystem::exists(qopPath() + ".bak"));
}

TEST_F(DefinitionEdit, TheNewSectionNumberFollowsTheStoredCount) {
    loadFile("[Project]\nNumDefs=7\n");
    answerAddWindow({{"Eighth", "", "8.db"}});
    // With NumDefs=7 the new definition goes to section 8, although sections 1 to 7 do not exist.
    control()->CreateNewDef();

    EXPECT_EQ(value("Project", "NumDefs"), "8");
    EXPECT_EQ(value("Definition8", "Name"), "Eighth");
    EXPECT_EQ(value("Definition8", "DatabasePath"), "8.db");
}

TEST_F(DefinitionEdit, ADuplicateOrCancelledDefinitionChangesNothing) {
    const std::string original = threeDefinitions();
    loadFile(original);
    ui_.answerMessage(ui::Answer::Ok);
    // Conus is already a key, so the add fails with the duplicate-name message.
    answerAddWindow({{"Conus", "again", "other.db"}});
    control()->CreateNewDef();
    EXPECT_EQ(ui_.messages().at(0),
              (ui::MessageBoxRequest{"Unable to add new definition - Check for duplicate names",
                                     "projpick", ui::Icon::Critical}));

    // An empty name and path take the Cancel branch of answerAddWindow, which draws no message.
    answerAddWindow({{"", "", ""}});
    control()->CreateNewDef();

    EXPECT_EQ(ui_.messages().size(), 1u);
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Conus", "Test"}));
    // After both failures, the file bytes must still match the original.
    EXPECT_EQ(readFile(qopPath()), original);
}

TEST_F(DefinitionEdit, BrowsingOffersOurDatabasesAndAccessFiles) {
    // Two queued answers: a path for the first browse, and a cancelled dialog for the second.
    ui_.answerOpenFile("/projects/alaska.db").answerOpenFile(std::nullopt);
    frmAddDBDef form;
    form.cmdBrowse()->click();
    EXPECT_EQ(form.fields()->txtPath()->text(), "/projects/alaska.db");
    form.cmdBrowse()->click();
    EXPECT_EQ(form.fields()->txtPath()->text(), "/projects/alaska.db") << "kept when cancelled";

    ASSERT_EQ(ui_.calls().size(), 2u);
    // The first recorded call is the open-file request, whose filter must be the header's
    // kDatabaseFileFilter.
    const auto& request = std::get<ui::FileDialogRequest>(ui_.calls()[0]);
    EXPECT_EQ(request.mode, ui::FileDialogMode::Open);
    EXPECT_EQ(request.filter,
              "Plexora Database (*.db;*.sqlite;*.mdb)|*.db;*.sqlite;*.mdb|"
              "Plexora Access Database (*.mdb)|*.mdb");
}

TEST_F(DefinitionEdit, DeletingTheSecondOfThreeRenumbersTheSections) {
    const std::string original = threeDefinitions();
    loadFile(original);
    showHost();
    // Row 2 is Conus, the middle one of three.
    clickRow(2);
    trigger(control()->mnuDefinition(), "&Delete");

    EXPECT_TRUE(messageTexts().empty()) << "no confirmation is asked";
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Test"}));
    EXPECT_EQ(control()->definitions().Count(), 2u);
    EXPECT_EQ(control()->CurrentItem(), "");
    // The .bak file holds the file as it was before the delete.
    EXPECT_EQ(readFile(qopPath() + ".bak"), original);

    // Definition3 moves down to Definition2 and the count drops to 2, while the other Project keys
    // are kept.
    EXPECT_EQ(value("Project", "NumDefs"), "2");
    EXPECT_EQ(value("Project", "View"), "3");
    EXPECT_EQ(value("Project", "Local"), "Yes");
    EXPECT_EQ(value("Definition1", "Name"), "Alaska");
    EXPECT_EQ(value("Definition2", "Name"), "Test");
    EXPECT_EQ(value("Definition2", "Description"), "Scratch");
    EXPECT_EQ(value("Definition2", "DatabasePath"), "test.db");
    // The old last section stays beyond the count, where nothing reads it.
    EXPECT_EQ(value("Definition3", "Name"), "Test");
    // Reloading follows NumDefs=2, so the left-over section is not listed.
    control()->LoadView();
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Test"}));
}

TEST_F(DefinitionEdit, DeleteAndPropertiesNeedADefinitionRow) {
    const std::string original = threeDefinitions();
    loadFile(original);
    showHost();
    // No window may open: with no clicked row, or with row 0 clicked, both items do nothing.
    control()->setDialogRunner([](QDialog&) { ADD_FAILURE() << "no window expected"; });
    trigger(control()->mnuDefinition(), "&Delete");
    trigger(control()->mnuDefinition(), "&Properties");
    clickRow(0);
    trigger(control()->mnuDefinition(), "&Delete");
    trigger(control()->mnuDefinition(), "&Properties");

    EXPECT_EQ(rowTexts().size(), 3u);
    EXPECT_EQ(readFile(qopPath()), original);
}

TEST_F(DefinitionEdit, AnEditedDefinitionMovesToTheEndOfListAndThenOfFile) {
    loadFile(threeDefinitions());
    showHost();
    // Row 1 is Alaska.
    clickRow(1);
    control()->setDialogRunner([](QDialog& dialog) {
        auto& form = dynamic_cast<frmProperties&>(dialog);
        EXPECT_EQ(form.windowTitle(), "Properties - Alaska");
        EXPECT_EQ(form.fields()->txtDescription()->text(), "Alaska tracts");
        // The window opens clean, so Dirty reflects only what Ok sets.
        EXPECT_FALSE(form.Dirty());
        form.fields()->txtName()->setText("North");
        form.fields()->txtPath()->setText("north.db");
        form.cmdOk()->click();
    });
    trigger(control()->mnuDefinition(), "&Properties");

    // The renamed definition leaves its old key and ends last in the list, keeping its
    // description.
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Conus", "Test", "North"}));
    EXPECT_EQ(control()->definitions().Item(2).dbName, "North");
    EXPECT_EQ(control()->definitions().Item("North").dbDescription, "Alaska tracts");
    EXPECT_FALSE(control()->definitions().containsKey("Alaska"));
    EXPECT_EQ(control()->CurrentItem(), "North");
    // This rewrite stored the new texts in place.
    EXPECT_EQ(value("Definition1", "Name"), "North");
    EXPECT_EQ(value("Definition1", "DatabasePath"), "north.db");
    EXPECT_EQ(value("Definition3", "Name"), "Test");

    // A full rewrite writes sections in list order, so North moves to Definition3.
    control()->ReWriteQop();
    EXPECT_EQ(value("Definition1", "Name"), "Conus");
    EXPECT_EQ(value("Definition2", "Name"), "Test");
    EXPECT_EQ(value("Definition3", "Name"), "North");
    EXPECT_EQ(value("Definition3", "Description"), "Alaska tracts");
}

TEST_F(DefinitionEdit, ClosingPropertiesOrTakingAnotherNameChangesNothing) {
    const std::string original = threeDefinitions();
    loadFile(original);
    showHost();
    clickRow(2);
    ui_.answerMessage(ui::Answer::Ok);
    // The first pass presses Close and the second presses Ok, both with the taken name Alaska.
    // Neither may change the list or the file.
    for (bool close : {true, false}) {
        control()->setDialogRunner([close](QDialog& dialog) {
            auto& form = dynamic_cast<frmProperties&>(dialog);
            form.fields()->txtName()->setText("Alaska");
            (close ? form.cmdClose() : form.cmdOk())->click();
        });
        trigger(control()->mnuDefinition(), "&Properties");
    }

    // Only the Ok pass asks anything, and it is refused as a duplicate.
    EXPECT_EQ(
        messageTexts(),
        (std::vector<std::string>{"Unable to add new definition - Check for duplicate names"}));
    EXPECT_EQ(rowTexts(), (std::vector<std::string>{"Alaska", "Conus", "Test"}));
    EXPECT_EQ(control()->definitions().Item(1).dbName, "Conus");
    EXPECT_EQ(readFile(qopPath()), original);
    // A refused edit makes no backup either.
    EXPECT_FALSE(std::filesystem::exists(qopPath() + ".bak"));
}

TEST_F(DefinitionEdit, TheViewMenuSetsTheStyleAndStoresItAtOnce) {
    // The file starts at View=0 and the last item picked is Large icons, style 0, so the file
    // returns to its original bytes.
    const std::string original = threeDefinitions("0");
    loadFile(original);
    const std::pair<const char*, ViewStyle> items[] = {
        {"&Details", ViewStyle::Details},
        {"&List", ViewStyle::List},
        {"&Small icons", ViewStyle::SmallIcons},
        {"&Large icons", ViewStyle::LargeIcons},
    };
    for (const auto& [text, style] : items) {
        SCOPED_TRACE(text);
        trigger(control()->mnuView(), text);
        EXPECT_EQ(control()->ListView1()->viewStyle(), style);
        // Each pick is written to the file at once, as the style's number.
        EXPECT_EQ(value("Project", "View"), std::to_string(static_cast<int>(style)));
    }
    EXPECT_EQ(readFile(qopPath()), original) << "only the View value changed, and back";
}

}  // namespace
}  // namespace tractview::projpick::test
