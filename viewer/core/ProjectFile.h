// The project file (tractview.qop beside the program): which project database
// to open, where the map data lie, whether timings are logged.
#pragma once

#include <string>
#include <string_view>

namespace tractview::core {

// Program folder + "\" + "tractview.qop", as stored paths are written, or
// the file given to setProjectFile.
std::string projectFilePath();

// Makes `file` the project file; empty returns to tractview.qop.
void setProjectFile(std::string file);

// A value of the project file (or of `file` when not empty) as an 80-character
// buffer holds it: at most 79 characters; empty when file, section or key is missing.
std::string ReadProjectKey(std::string_view section, std::string_view key,
                           std::string_view file = {});

// The [Project] keys the viewer reads. Tests against "Yes" are exact.
struct ProjectSettings {
    bool exists = false;
    bool DataOnDisc = true;  // Local is not "Yes"
    bool ProfilingOn = false;
    bool Multiple = false;
    std::string DefaultDb;
    std::string DataPath;  // as stored
};

ProjectSettings readProjectSettings(std::string_view file = {});

// A data path ending in two backslashes loses one.
std::string dropDoubleBackslash(std::string path);

// A relative data path (no leading slash or backslash, no drive letter) is taken
// relative to the program folder: program folder + "\" + path. Others stay as they are.
std::string dataPathFromProgramDir(const std::string& path);

// Program folder + "\" + name: where timing logs and the project database live.
std::string programFile(std::string_view name);

}  // namespace tractview::core
