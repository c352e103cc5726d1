// The one place where a path as the project stores it becomes a path the file
// system understands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sys/FileStamp.h"

namespace tractview::sys {

// Paths are stored the way they were written on Windows: joined by plain
// concatenation, with backslashes, maybe starting with a drive letter, and
// with letters in any case. Each backslash becomes '/'. A drive letter names
// no place here, so it is dropped: "C:\data\" becomes "/data/" (the folder at
// the root of this file system) and the drive-relative "C:data" becomes
// "data". When the result does not exist as written, each element that is
// missing takes the name of an entry of its folder that differs only in case
// (the first in name order), so "Data\Geology.shp" finds data/geology.shp on
// a disc that shows its names in lower case. Elements without such an entry,
// such as a file about to be created, stay as written.
std::string toFileSystemPath(std::string_view storedPath);

// The same path, and the stamp of the file it names (none when nothing is
// there), for callers that need both: a path that exists as written costs
// one look at the file system.
std::string toFileSystemPath(std::string_view storedPath, std::optional<FileStamp>& stamp);

}  // namespace tractview::sys
