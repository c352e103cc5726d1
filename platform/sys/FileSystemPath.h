// The one place where a path as the project stores it becomes a path the file
// system understands.
#pragma once

#include <string>
#include <string_view>

namespace tractview::sys {

// Paths are stored the way they were written on Windows: joined by plain
// concatenation, with backslashes, maybe starting with a drive letter. Each
// backslash becomes '/'. A drive letter names no place here, so it is dropped:
// "C:\data\" becomes "/data/" (the folder at the root of this file system) and
// the drive-relative "C:data" becomes "data". Nothing else changes, so doubled
// separators and relative paths stay as they are.
std::string toFileSystemPath(std::string_view storedPath);

}  // namespace tractview::sys
