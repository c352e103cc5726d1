#include "platform/sys/FileStamp.h"

#include <sys/stat.h>

namespace tractview::sys {

std::optional<FileStamp> fileStampOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    FileStamp stamp;
    stamp.regularFile = S_ISREG(status.st_mode);
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.size = static_cast<uint64_t>(status.st_size);
    stamp.modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                     static_cast<int64_t>(status.st_mtim.tv_nsec);
    return stamp;
}

}  // namespace tractview::sys
