// Where a table named by folder and table name lies on this file system.
#pragma once

#include <filesystem>
#include <string_view>

namespace tractview::fieldpeek {

// The folder is a stored path (backslashes, maybe a drive letter) with or
// without a closing separator; the table is a file name, with or without its
// ".dbf" extension, as a dBase driver accepts it.
std::filesystem::path dbaseTablePath(std::string_view dataPath, std::string_view dbaseFile);

}  // namespace tractview::fieldpeek
