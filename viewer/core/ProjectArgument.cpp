/*
 * Finds the project file a command line names and makes it current, setting the program folder to
 * that file's folder.
 */
#include "viewer/core/ProjectArgument.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "platform/sys/ProgramDir.h"
#include "viewer/core/ProjectFile.h"

namespace tractview::core {

namespace {

constexpr std::array<std::string_view, 8> kOptionsWithValues = {
    "--program-dir", "--export", "--print",    "--region",
    "--view",        "--size",   "--database", "--title"};

}  // namespace

std::string projectFileArgument(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (std::find(kOptionsWithValues.begin(), kOptionsWithValues.end(), argument) !=
            kOptionsWithValues.end()) {
            // Skips the option's value too, so in "--view FILE" the FILE never counts as the
            // project; an option last on the line just ends the loop.
            ++i;
        } else if (argument == "--") {
            // Everything after "--" counts as an argument even when it starts with "-"; only the
            // first one is taken, and a trailing "--" gives none.
            return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        } else if (!argument.starts_with("-")) {
            return argument;
        }
    }
    return {};
}

void useProjectFile(const std::string& file) {
    std::error_code error;
    // When no absolute path can be formed, the file is used as given, so its folder stays
    // relative.
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    const std::filesystem::path path = error ? std::filesystem::path(file) : absolute;
    sys::setProgramDir(path.parent_path().string());
    setProjectFile(path.lexically_normal().string());
}

}  // namespace tractview::core
