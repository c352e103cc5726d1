/*
 * Locates and reads the project file. Its path is the one given to setProjectFile or, when none is
 * set, tractview.qop in the program folder. readProjectSettings reads the [Project] keys one by
 * one through ReadProjectKey, and the last helpers turn stored data paths into usable ones.
 */
#include "viewer/core/ProjectFile.h"

#include <filesystem>
#include <utility>

#include "platform/profile/IniFile.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/sys/ProgramDir.h"

namespace tractview::core {

std::string programFile(std::string_view name) {
    return sys::programDir() + "\\" + std::string(name);
}

namespace {

// Empty until setProjectFile is called, and projectFilePath then falls back on the program folder.
std::string chosenProjectFile;

}  // namespace

std::string projectFilePath() {
    return chosenProjectFile.empty() ? programFile("tractview.qop") : chosenProjectFile;
}

void setProjectFile(std::string file) {
    chosenProjectFile = std::move(file);
}

std::string ReadProjectKey(std::string_view section, std::string_view key, std::string_view file) {
    const std::string path = file.empty() ? projectFilePath() : std::string(file);
    const profile::IniFile ini(sys::toFileSystemPath(path));
    return ini.readString(section, key, {}, profile::IniFile::kDefaultBufferSize);
}

ProjectSettings readProjectSettings(std::string_view file) {
    const std::string path = file.empty() ? projectFilePath() : std::string(file);
    ProjectSettings s;
    std::error_code ec;
    // A missing file, or one whose kind cannot be checked, leaves every other field at its
    // default.
    s.exists = std::filesystem::is_regular_file(sys::toFileSystemPath(path), ec);
    if (!s.exists) {
        return s;
    }
    // Any Local value other than exactly "Yes", including a missing key, means the data are on
    // disc.
    s.DataOnDisc = ReadProjectKey("Project", "Local", path) != "Yes";
    s.ProfilingOn = ReadProjectKey("Project", "Profile", path) == "Yes";
    s.DefaultDb = ReadProjectKey("Project", "DefaultDb", path);
    s.Multiple = ReadProjectKey("Project", "Multiple", path) == "Yes";
    s.DataPath = ReadProjectKey("Project", "DataPath", path);
    return s;
}

std::string dataPathFromProgramDir(const std::string& path) {
    // Examples: "D:\maps" and "\maps" stay as they are, "maps" becomes program folder + "\maps",
    // and empty stays empty.
    const bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/' ||
                                            (path.size() >= 2 && path[1] == ':'));
    return path.empty() || absolute ? path : programFile(path);
}

std::string dropDoubleBackslash(std::string path) {
    // "D:\maps\\" becomes "D:\maps\"; a path with one trailing backslash or none is left alone.
    if (path.size() >= 2 && path.ends_with("\\\\")) {
        path.pop_back();
    }
    return path;
}

}  // namespace tractview::core
