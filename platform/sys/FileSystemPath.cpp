#include "platform/sys/FileSystemPath.h"

#include <algorithm>

namespace tractview::sys {

namespace {

bool startsWithDriveLetter(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') {
        return false;
    }
    const char letter = path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

}  // namespace

std::string toFileSystemPath(std::string_view storedPath) {
    if (startsWithDriveLetter(storedPath)) {
        storedPath.remove_prefix(2);
    }
    std::string path(storedPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace tractview::sys
