/*
 * Runs the start-up steps before any window opens. readProjectFile fills programState() from the
 * project file: it either takes DefaultDb and finds the data folder, or in chooser mode asks a
 * chooser for the database. openProjectDatabase then opens the named database. Both steps end the
 * program by throwing EndProgram after showing their message, and the chooser lives in one
 * function-local slot that setDatabaseChooser replaces.
 */
#include "viewer/core/Startup.h"

#include <filesystem>

#include "platform/projectdb/Database.h"
#include "platform/projectdb/DatabaseError.h"
#include "platform/sys/DataDisc.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/ui/UiService.h"
#include "viewer/core/AppError.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/Resources.h"
#include "viewer/core/TimingLog.h"

namespace tractview::core {

namespace {

std::function<std::string(const std::string&)>& chooserSlot() {
    // Empty until a chooser is installed; in chooser mode readProjectFile then ends the program
    // unless its hooks supply one.
    static std::function<std::string(const std::string&)> chooser;
    return chooser;
}

}  // namespace

void setDatabaseChooser(std::function<std::string(const std::string&)> chooser) {
    chooserSlot() = std::move(chooser);
}

const std::function<std::string(const std::string&)>& databaseChooser() {
    return chooserSlot();
}

std::string FindDataDisc() {
    return sys::findDataDisc();
}

void WaitForDataDisc(const std::string& root, const StartupHooks& hooks) {
    // Loops until the root answers. The splash is closed before each prompt, and only Cancel ends
    // the program.
    while (!sys::freeSpace(sys::toFileSystemPath(root))) {
        if (hooks.closeSplash) {
            hooks.closeSplash();
        }
        if (ui::messageBox("Please insert the CD to continue", kProgramTitle, ui::Icon::None,
                           ui::Buttons::OkCancel) == ui::Answer::Cancel) {
            throw EndProgram("no data disc");
        }
    }
}

void readProjectFile(const StartupHooks& hooks) {
    ProgramState& state = programState();
    const std::string projectFile = projectFilePath();
    const ProjectSettings settings = readProjectSettings(projectFile);
    if (!settings.exists) {
        return;  // the database check that follows reports it
    }
    state.DataOnDisc = settings.DataOnDisc;
    state.ProfilingOn = settings.ProfilingOn;
    if (state.ProfilingOn) {
        // Starts a fresh timing log for each profiled run.
        deleteFile(programFile("drawlog.txt"));
    }
    // Single-database project: DataPath is set only on this path and stays empty in chooser mode.
    if (!settings.Multiple) {
        state.ProjectDbName = settings.DefaultDb;
        if (state.ProjectDbName.empty()) {
            ui::messageBox(
                "The Plexora database file is missing - Please reinstall the application",
                kProgramTitle);
            throw EndProgram("no DefaultDb");
        }
        if (state.DataOnDisc) {
            state.DataPath = FindDataDisc();
            WaitForDataDisc(state.DataPath, hooks);
        } else {
            state.DataPath = dataPathFromProgramDir(settings.DataPath);
        }
        // Applied to both the disc folder and the stored path.
        state.DataPath = dropDoubleBackslash(state.DataPath);
        return;
    }
    // A chooser in the hooks takes precedence over the installed one.
    const auto& choose = hooks.chooseDatabase ? hooks.chooseDatabase : databaseChooser();
    const std::string chosen = choose ? choose(projectFile) : std::string();
    if (chosen.empty()) {
        throw EndProgram("no project database chosen");
    }
    state.ProjectDbName = chosen;
}

std::unique_ptr<projectdb::Database> openProjectDatabase() {
    const std::string& name = programState().ProjectDbName;
    // Relative to the program folder; a database the chooser names by its full path
    // (as its file dialog gives it) is taken as it stands.
    const std::string path = dataPathFromProgramDir(name);
    std::error_code ec;
    // An empty name, a path that is not a regular file, or one that cannot be checked all end
    // here.
    if (name.empty() || !std::filesystem::is_regular_file(sys::toFileSystemPath(path), ec)) {
        ui::messageBox(
            "Unable to locate the Plexora database. The QOP file may be missing or invalid",
            kProgramTitle);
        throw EndProgram("no project database", 1);
    }
    try {
        // Only the engine's own error type is caught and shown; any other exception propagates.
        return std::make_unique<projectdb::Database>(path);
    } catch (const projectdb::DatabaseError& e) {
        ui::messageBox(e.what(), kProgramTitle, ui::Icon::Critical);
        throw EndProgram(e.what(), 1);
    }
}

}  // namespace tractview::core
