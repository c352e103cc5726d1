#include "platform/sys/InstallLayout.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace tractview::sys {

std::string executableFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : exe.parent_path().string();
}

std::string programFilesFolder(const std::string& executableFolder,
                               const std::string& installedFolder) {
    const std::filesystem::path installed =
        (std::filesystem::path(executableFolder).parent_path() / installedFolder)
            .lexically_normal();
    std::error_code error;
    return std::filesystem::is_directory(installed, error) ? installed.string() : executableFolder;
}

std::optional<std::string> installedLibraryDir() {
    const std::string exe = executableFolder();
    std::string folder = programFilesFolder(exe, kInstalledLibraryFolder);
    return folder == exe ? std::nullopt : std::optional<std::string>(std::move(folder));
}

}  // namespace tractview::sys
