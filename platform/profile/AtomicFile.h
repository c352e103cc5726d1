// Replacing a whole file so that readers see either the old or the new
// contents, never a mix, and a failure leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tractview::profile {

class FileWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The system calls an atomic replace makes. Tests derive from it to make a
// write fail part-way through; everything else uses system().
class FileOps {
  public:
    virtual ~FileOps() = default;
    virtual ssize_t write(int fd, const void* data, size_t size);
    virtual int fsync(int fd);
    virtual int rename(const char* from, const char* to);

    static FileOps& system();
};

// Writes `contents` to a temporary file beside `target`, flushes it to disk and
// renames it over `target`. An existing target keeps its permission bits, and
// its owner and group as far as the process may set them; a symbolic link is
// followed so the link itself survives. Throws FileWriteError
// and removes the temporary file when any step fails.
void replaceFileAtomically(const std::filesystem::path& target, std::string_view contents,
                           FileOps& ops = FileOps::system());

}  // namespace tractview::profile
