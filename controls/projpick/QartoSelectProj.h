// The project chooser control: lists the project databases that the project
// file defines, lets the user pick one, and keeps the list in the file.
#pragma once

#include "controls/projpick/DbDefBag.h"
#include "controls/projpick/DefinitionList.h"
#include "platform/profile/AtomicFile.h"
#include "platform/profile/IniText.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QDialog;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tractview::projpick {

class QartoSelectProj : public QWidget {
  public:
    // `ops` carries the system calls of file replacement; tests make them fail.
    explicit QartoSelectProj(QWidget* parent = nullptr,
                             profile::FileOps& ops = profile::FileOps::system());

    // The project file, as the host stores paths (backslashes are read as
    // separators) or as a file-system path; set it before LoadView.
    const std::string& IniFile() const { return iniFile_; }
    void setIniFile(std::string path) { iniFile_ = std::move(path); }
    // The chosen definition's database path (as stored) and name; empty
    // until a definition whose file exists is chosen.
    const std::string& DbPath() const { return dbPath_; }
    const std::string& ProjectName() const { return projectName_; }
    // The text of the row last clicked; empty when none.
    const std::string& CurrentItem() const { return currentItem_; }

    // Fills the list from the project file, replacing what it showed, and
    // sets the list style from the file's View key.
    void LoadView();
    // Writes the definitions, numbered from 1 in list order, into the project
    // file in one replacement, after saving the previous file as IniFile() +
    // ".bak". Throws profile::ProfileError; the project file is then unchanged.
    void ReWriteQop();
    // A value of the project file as an 80-character buffer holds it: at most
    // 79 characters; empty when missing.
    std::string GetIniString(std::string_view section, std::string_view key) const;
    // Asks for a new definition and appends it to the list and the file.
    void CreateNewDef();

    const DbDefBag& definitions() const { return definitions_; }
    DefinitionList* ListView1() const { return list_; }
    QMenu* mnuDefinition() const { return mnuDefinition_; }
    QMenu* mnuView() const { return mnuView_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

    // Runs the add and properties windows; the default shows them modally.
    // Tests answer the windows here instead.
    using DialogRunner = std::function<void(QDialog&)>;
    void setDialogRunner(DialogRunner runner) { runDialog_ = std::move(runner); }

  private:
    void buildMenus(QMenuBar* bar);
    // IniFile as a file-system path.
    std::string projectFilePath() const;
    // The project file's text; empty when there is none or it is unreadable.
    profile::IniText projectText() const;
    void choose(std::optional<int> row);
    void showProperties();
    void deleteDefinition();
    void chooseViewStyle(ViewStyle style);
    void applyStoredView(const std::string& view);
    // Rewrites the file; on failure says so, shows again what the file holds
    // and answers false.
    bool storeDefinitions();
    void reportWriteFailure() const;
    // The key a definition of this name is filed under: its name, unless
    // that is empty or taken (a name repeated in the file).
    std::string freeKeyFor(const std::string& name) const;

    profile::FileOps& ops_;
    std::string iniFile_;
    std::string dbPath_;
    std::string projectName_;
    std::string currentItem_;
    DbDefBag definitions_;
    DefinitionList* list_;
    QMenu* mnuDefinition_ = nullptr;
    QMenu* mnuView_ = nullptr;
    QPushButton* cmdOk_;
    QPushButton* cmdCancel_;
    DialogRunner runDialog_;
};

}  // namespace tractview::projpick
