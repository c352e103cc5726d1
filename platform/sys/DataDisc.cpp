#include "platform/sys/DataDisc.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace tractview::sys {

namespace {

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t end = std::min(line.find_first_of(" \t", start), line.size());
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The kernel writes blanks, tabs, newlines and backslashes in names as \ooo.
std::string decodeMountField(std::string_view field) {
    std::string decoded;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctalDigit(field[i + 1]) &&
            isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            decoded += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                         (field[i + 3] - '0'));
            i += 3;
        } else {
            decoded += field[i];
        }
    }
    return decoded;
}

bool isOpticalDisc(std::string_view device, std::string_view type) {
    return type == "iso9660" || type == "udf" || device.starts_with("/dev/sr");
}

}  // namespace

std::string findDataDiscInMounts(std::string_view mountsText) {
    size_t start = 0;
    while (start < mountsText.size()) {
        const size_t end = std::min(mountsText.find('\n', start), mountsText.size());
        const std::vector<std::string_view> fields =
            splitFields(mountsText.substr(start, end - start));
        start = end + 1;
        if (fields.size() < 3 || !isOpticalDisc(fields[0], fields[2])) {
            continue;
        }
        std::string root = decodeMountField(fields[1]);
        if (root.empty()) {
            continue;
        }
        if (root.back() != '/') {
            root += '/';
        }
        return root;
    }
    return {};
}

std::string findDataDisc() {
    std::ifstream mounts("/proc/mounts");
    std::ostringstream text;
    text << mounts.rdbuf();
    return findDataDiscInMounts(text.str());
}

std::optional<std::uint64_t> freeSpace(const std::string& root) {
    struct statvfs info {};
    if (root.empty() || statvfs(root.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace tractview::sys
