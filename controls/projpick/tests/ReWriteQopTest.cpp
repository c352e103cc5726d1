#include "controls/projpick/frmProperties.h"
#include "controls/projpick/tests/ChooserFixture.h"
#include "platform/profile/IniFile.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cerrno>
#include <filesystem>

namespace tractview::projpick::test {
namespace {

// File operations whose rename onto one target fails, as on a full or
// read-only disc.
class FailingRename : public profile::FileOps {
  public:
    explicit FailingRename(std::string target) : target_(std::move(target)) {}
    int rename(const char* from, const char* to) override {
        if (std::string(to) == target_) {
            errno = EROFS;
            return -1;
        }
        return FileOps::rename(from, to);
    }

  private:
    std::string target_;
};

using ReWriteQop = ChooserTest;

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

TEST_F(ReWriteQop, KeepsTheBackupAndEveryOtherValue) {
    const std::string original =
        "; chooser list\r\n[Project]\r\nLocal=Yes\r\nnumdefs=9\r\nDataPath=data\\\r\n"
        "[Other]\r\nKey=kept\r\n";
    writeFile(qopPath() + ".bak", "an older backup");
    loadFile(original);
    ASSERT_EQ(control()->definitions().Count(), 9u);

    control()->ReWriteQop();

    EXPECT_EQ(readFile(qopPath() + ".bak"), original);
    const profile::IniFile written(qopPath());
    EXPECT_EQ(written.readString("Project", "NumDefs"), "9");
    EXPECT_EQ(written.readString("Project", "View"), "");
    EXPECT_EQ(written.readString("Project", "DataPath"), "data\\");
    EXPECT_EQ(written.readString("Other", "Key"), "kept");
    EXPECT_EQ(written.readString("Definition9", "Name"), "");
    EXPECT_EQ(readFile(qopPath()).substr(0, 49),
              "; chooser list\r\n[Project]\r\nLocal=Yes\r\nnumdefs=9\r\n");
}

TEST_F(ReWriteQop, AFailedRewriteLeavesTheProjectFileAsItWas) {
    const std::string original = threeDefinitions();
    writeFile(qopPath(), original);
    FailingRename failing(qopPath());
    frmMdbSelect host(nullptr, failing);
    QartoSelectProj& chooser = *host.control();
    chooser.setIniFile(qopPath());
    chooser.LoadView();

    EXPECT_THROW(chooser.ReWriteQop(), profile::ProfileError);
    EXPECT_EQ(readFile(qopPath()), original);
    EXPECT_EQ(readFile(qopPath() + ".bak"), original);
    EXPECT_EQ(folderEntries(dir_.path().toStdString()),
              (std::vector<std::string>{"alaska.db", "tractview.qop", "tractview.qop.bak"}))
        << "no temporary file is left behind";

    // A delete that cannot be stored says so and shows the file's list again.
    ui_.answerMessage(ui::Answer::Ok);
    chooser.ListView1()->setClickedRow(2);
    for (QAction* action : chooser.mnuDefinition()->actions()) {
        if (action->text() == "&Delete") {
            action->trigger();
        }
    }
    EXPECT_EQ(ui_.messages().at(0),
              (ui::MessageBoxRequest{"Unable to update the project file " + qopPath(), "projpick",
                                     ui::Icon::Critical}));
    EXPECT_EQ(chooser.definitions().Count(), 3u);
    EXPECT_EQ(readFile(qopPath()), original);
}

TEST_F(ReWriteQop, AValueThatWouldBreakTheFileIsRefusedBeforeWriting) {
    const std::string original = threeDefinitions();
    loadFile(original);
    showHost();
    clickRow(1);
    ui_.answerMessage(ui::Answer::Ok);
    control()->setDialogRunner([](QDialog& dialog) {
        auto& form = dynamic_cast<frmProperties&>(dialog);
        form.fields()->txtDescription()->setText("two\nlines");
        form.cmdOk()->click();
    });
    for (QAction* action : control()->mnuDefinition()->actions()) {
        if (action->text() == "&Properties") {
            action->trigger();
        }
    }
    EXPECT_EQ(messageTexts(),
              (std::vector<std::string>{"Unable to update the project file " + qopPath()}));
    EXPECT_EQ(readFile(qopPath()), original);
    EXPECT_FALSE(std::filesystem::exists(qopPath() + ".bak"));
    EXPECT_EQ(control()->definitions().Item("Alaska").dbDescription, "Alaska tracts");
}

}  // namespace
}  // namespace tractview::projpick::test
