#include "platform/sys/FileSystemPath.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

namespace tractview::sys {

namespace fs = std::filesystem;

namespace {

bool startsWithDriveLetter(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') {
        return false;
    }
    const char letter = path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

bool pathExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The first name in folder, in name order, that equals name but for case.
std::optional<std::string> entryIgnoringCase(const fs::path& folder, const std::string& name) {
    std::optional<std::string> found;
    std::error_code error;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        std::string candidate = entries->path().filename().string();
        if (equalIgnoringCase(candidate, name) && (!found || candidate < *found)) {
            found = std::move(candidate);
        }
    }
    return found;
}

std::string withMatchingCase(const std::string& path) {
    if (pathExists(path)) {
        return path;
    }
    fs::path resolved;
    bool searching = true;  // stops at the first element nothing matches
    bool changed = false;
    for (const fs::path& element : fs::path(path)) {
        const std::string name = element.string();
        if (searching && !name.empty() && name != "/" && name != "." && name != ".." &&
            !pathExists(resolved / element)) {
            if (std::optional<std::string> match = entryIgnoringCase(resolved, name)) {
                resolved /= *match;
                changed = true;
                continue;
            }
            searching = false;
        }
        resolved /= element;
    }
    // Unchanged paths come back exactly as given, doubled separators and all.
    return changed ? resolved.string() : path;
}

// Backslashes made '/', a drive letter dropped; the case of names untouched.
std::string withSlashes(std::string_view storedPath) {
    if (startsWithDriveLetter(storedPath)) {
        storedPath.remove_prefix(2);
    }
    std::string path(storedPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

std::string toFileSystemPath(std::string_view storedPath) {
    std::string path = withSlashes(storedPath);
    return path.empty() ? path : withMatchingCase(path);
}

std::string toFileSystemPath(std::string_view storedPath, std::optional<FileStamp>& stamp) {
    std::string path = withSlashes(storedPath);
    stamp = path.empty() ? std::nullopt : fileStampOf(path);
    if (stamp || path.empty()) {
        return path;  // a file is there as written, so no name needs another case
    }
    std::string matched = withMatchingCase(path);
    if (matched != path) {
        stamp = fileStampOf(matched);
    }
    return matched;
}

}  // namespace tractview::sys
