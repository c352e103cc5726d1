// Searching one folder for names that match a wildcard pattern.
#pragma once

#include <string_view>

namespace tractview::sys {

// Whether name matches pattern, where '*' stands for any run of characters
// (none included) and '?' for exactly one. Letters compare without regard to
// case, as the file searches of the stored data's home system did, and a
// pattern ending in ".*" also matches a name without an extension, so "*.*"
// matches every name.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// Whether the folder part of pattern (taken literally; the current folder
// when pattern has no '/') holds a file or folder whose name matches the last
// element of pattern, as in "/x/y/*.dxf" or "/x/y/readme.txt". A pattern
// ending in '/' or naming a folder that cannot be read matches nothing.
bool anyFileMatches(std::string_view pattern);

}  // namespace tractview::sys
