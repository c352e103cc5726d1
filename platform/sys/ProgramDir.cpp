#include "platform/sys/ProgramDir.h"

#include "platform/sys/InstallLayout.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>

namespace tractview::sys {

namespace {

std::mutex overrideMutex;
std::string commandLineOverride;

std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string absoluteFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    return withoutTrailingSeparators(error ? folder : absolute.lexically_normal().string());
}

}  // namespace

void initProgramDir(int argc, const char* const* argv) {
    constexpr std::string_view option = "--program-dir";
    std::string found;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == option && i + 1 < argc) {
            found = argv[++i];
        } else if (argument.size() > option.size() && argument.starts_with(option) &&
                   argument[option.size()] == '=') {
            found = argument.substr(option.size() + 1);
        }
    }
    setProgramDir(found);
}

void setProgramDir(const std::string& folder) {
    // Made absolute now, so a later change of the current folder cannot move it.
    std::lock_guard lock(overrideMutex);
    commandLineOverride = folder.empty() ? std::string() : absoluteFolder(folder);
}

std::string programDir() {
    {
        std::lock_guard lock(overrideMutex);
        if (!commandLineOverride.empty()) {
            return commandLineOverride;
        }
    }
    const char* home = std::getenv("TRACTVIEW_HOME");
    if (home != nullptr && *home != '\0') {
        return absoluteFolder(home);
    }
    return programFilesFolder(executableFolder(), kInstalledDataFolder);
}

}  // namespace tractview::sys
