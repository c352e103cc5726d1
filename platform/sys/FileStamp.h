// What the file system holds at a path, read in one look.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tractview::sys {

// The file a path names, symbolic links followed: enough to tell a plain file
// from anything else, one file reached by two spellings of its path from two
// files, and a file from itself after a change.
struct FileStamp {
    bool regularFile = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modified = 0;  // last change of the contents, in nanoseconds since 1970

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path, or none when nothing is there (a link that
// leads nowhere included).
std::optional<FileStamp> fileStampOf(const std::string& path);

}  // namespace tractview::sys
