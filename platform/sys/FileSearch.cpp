#include "platform/sys/FileSearch.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace tractview::sys {

namespace {

char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Greedy matching that remembers only the last '*': linear in memory, no
// recursion, at most pattern length times name length steps.
bool matchPlain(std::string_view pattern, std::string_view name) {
    size_t p = 0;
    size_t n = 0;
    size_t starAt = std::string_view::npos;
    size_t nameAtStar = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            nameAtStar = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++nameAtStar;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (matchPlain(pattern, name)) {
        return true;
    }
    return pattern.ends_with(".*") && matchPlain(pattern.substr(0, pattern.size() - 2), name);
}

bool anyFileMatches(std::string_view pattern) {
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string_view::npos ? std::string(".")
                               : slash == 0                    ? std::string("/")
                                            : std::string(pattern.substr(0, slash));
    const std::string_view namePattern =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    if (namePattern.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (wildcardMatch(namePattern, entries->path().filename().string())) {
            return true;
        }
    }
    return false;
}

}  // namespace tractview::sys
