// The start-up steps of the main window that need no window: reading the
// project file, finding the data, and opening the project database.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tractview::projectdb {
class Database;
}

namespace tractview::core {

struct StartupHooks {
    // Lets the user pick a project database from the project file's list (chooser
    // mode); answers the chosen path as stored, empty when none was chosen.
    std::function<std::string(const std::string& projectFile)> chooseDatabase;
    // Closes the splash window when one is open.
    std::function<void()> closeSplash;
};

// The folder of the first mounted data disc (as FindDataDisc names a drive's root).
std::string FindDataDisc();

// Asks for the disc until its root answers; throws EndProgram when the user cancels.
void WaitForDataDisc(const std::string& root, const StartupHooks& hooks);

// Reads the project file into programState() and settles ProjectDbName and
// DataPath, showing the start-up messages. Throws EndProgram when the program
// must end (after its message, if one is due).
void readProjectFile(const StartupHooks& hooks);

// Opens program folder + "\" + ProjectDbName (or ProjectDbName itself when it is
// an absolute path); "Unable to locate ..." and EndProgram
// when there is no such file, the engine's message and EndProgram when it cannot be opened.
std::unique_ptr<projectdb::Database> openProjectDatabase();

// Installs the project chooser used in chooser mode (the program sets it at start).
void setDatabaseChooser(std::function<std::string(const std::string&)> chooser);
const std::function<std::string(const std::string&)>& databaseChooser();

// Puts a database chooser in place for its lifetime, then the one before back.
class ScopedDatabaseChooser {
  public:
    explicit ScopedDatabaseChooser(std::function<std::string(const std::string&)> chooser)
        : previous_(databaseChooser()) {
        setDatabaseChooser(std::move(chooser));
    }
    ~ScopedDatabaseChooser() { setDatabaseChooser(std::move(previous_)); }
    ScopedDatabaseChooser(const ScopedDatabaseChooser&) = delete;
    ScopedDatabaseChooser& operator=(const ScopedDatabaseChooser&) = delete;

  private:
    std::function<std::string(const std::string&)> previous_;
};

}  // namespace tractview::core
