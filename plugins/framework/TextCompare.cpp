/*
 * Compares strings byte by byte, folding case with std::tolower.
 */
#include "plugins/framework/TextCompare.h"

#include <algorithm>
#include <cctype>

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Four-iterator std::equal answers false when lengths differ; the unsigned char cast keeps
    // tolower defined for bytes above 127.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}
