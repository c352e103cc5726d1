#include "platform/profile/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace tractview::profile {

ssize_t FileOps::write(int fd, const void* data, size_t size) {
    return ::write(fd, data, size);
}

int FileOps::fsync(int fd) {
    return ::fsync(fd);
}

int FileOps::rename(const char* from, const char* to) {
    return ::rename(from, to);
}

FileOps& FileOps::system() {
    static FileOps ops;
    return ops;
}

namespace {

std::string describeErrno(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " '" + path.string() + "': " + std::strerror(error);
}

// The file a write should end up in: the target of a symbolic link, so that
// the rename replaces the file and keeps the link.
std::filesystem::path resolveTarget(const std::filesystem::path& target) {
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
        auto resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec) {
            return resolved;
        }
    }
    return target;
}

// Opens a new, uniquely named file beside `target`. The name starts with a dot
// so directory listings and wildcard searches pass it by.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& created) {
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                           "-" + std::to_string(counter++) + "-" + std::to_string(entropy());
        created = target.parent_path() / name;
        // 0666 lets the umask decide the mode of a new file, as for any other file.
        int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Gives the new file the old one's owner and group, or at least its group (an
// owner may hand a file to any group of theirs); what the process may not do
// is left as the system made it. Before the mode, which a change of owner may
// strip of its set-id bits.
void keepOwnerWherePermitted(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
}

}  // namespace

void replaceFileAtomically(const std::filesystem::path& requested, std::string_view contents,
                           FileOps& ops) {
    const std::filesystem::path target = resolveTarget(requested);
    std::filesystem::path temporary;
    int fd = createTemporaryBeside(target, temporary);
    if (fd < 0) {
        throw FileWriteError(describeErrno("cannot create a temporary file beside", target, errno));
    }

    auto fail = [&](const std::string& what) {
        int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        ::unlink(temporary.c_str());
        throw FileWriteError(describeErrno(what, target, error));
    };

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        keepOwnerWherePermitted(fd, old);
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            fail("cannot keep the permissions of");
        }
    }

    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        ssize_t written = ops.write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            fail("cannot write");
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (ops.fsync(fd) != 0) {
        fail("cannot flush");
    }
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) {
        fail("cannot close the new contents of");
    }
    if (ops.rename(temporary.c_str(), target.c_str()) != 0) {
        fail("cannot replace");
    }

    // Make the rename itself durable; the data are already safe, so a folder
    // that cannot be synced is not an error.
    std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace tractview::profile
