// Where a program finds its own files. A program run from its build folder has
// its libraries, plug-ins and project beside the executable; an installed one
// (executable in <prefix>/bin) keeps libraries and plug-ins in
// <prefix>/lib/tractview and the project, pages and pictures in
// <prefix>/share/tractview. The install rules (cmake/TractviewInstall.cmake)
// use the same folder names.
#pragma once

#include <optional>
#include <string>

namespace tractview::sys {

inline constexpr char kInstalledLibraryFolder[] = "lib/tractview";
inline constexpr char kInstalledDataFolder[] = "share/tractview";

// The folder of the running executable; "." when it cannot be told.
std::string executableFolder();

// `installedFolder` (one of the two above) under the prefix the executable
// folder sits in, when that folder exists; else the executable folder itself.
std::string programFilesFolder(const std::string& executableFolder,
                               const std::string& installedFolder);

// <prefix>/lib/tractview when the running program is installed; nothing for
// a program run from its build folder.
std::optional<std::string> installedLibraryDir();

}  // namespace tractview::sys
