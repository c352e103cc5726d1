/*
 * Two C-callable helpers that shorten a NUL-terminated path in place, treating backslash and slash
 * alike; both answer 1 in every case, a null path included.
 */
#include <cstring>

#include "setup/instact/instact.h"

namespace {

// Paths come from this system and from packages written for Windows.
bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

extern "C" int RemoveLastDirectory(char* path) {
    if (path == nullptr) {
        return 1;
    }
    size_t length = std::strlen(path);
    if (length > 0 && isSeparator(path[length - 1])) {
        path[--length] = '\0';
    }
    // The first character always survives, so "abc" trims to "a". "x\" becomes "x", because only
    // one character is left after the trailing separator goes, while "\" becomes "".
    while (length > 1 && !isSeparator(path[length - 1])) {
        path[--length] = '\0';
    }
    return 1;
}

extern "C" int RemoveLastSlash(char* path) {
    if (path == nullptr) {
        return 1;
    }
    size_t length = std::strlen(path);
    if (length > 0 && isSeparator(path[length - 1])) {
        path[length - 1] = '\0';
    }
    return 1;
}
