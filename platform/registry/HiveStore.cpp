/*
 * Keeps one hive as a file in a folder. read loads and parses the file, answering an empty hive
 * when no file exists. update creates the folder and takes an exclusive flock on a sibling ".lock"
 * file. It then rereads the hive, applies the caller's change and, only when the change reports
 * one, writes the new text through replaceFileAtomically. The lock is released when HiveLock is
 * destroyed at the end of update.
 */
#include "platform/registry/HiveStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/profile/AtomicFile.h"
#include "platform/registry/RegistryError.h"

namespace tractview::registry {

namespace {

std::string failure(const std::string& what, const std::filesystem::path& path, int error) {
    return what + " '" + path.string() + "': " + std::strerror(error);
}

// An exclusive lock on a file beside the hive. The hive itself cannot carry
// the lock because every write replaces it with a new file.
class HiveLock {
  public:
    explicit HiveLock(const std::filesystem::path& lockFile)
        : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ < 0) {
            throw RegistryError(failure("cannot open the lock file", lockFile, errno));
        }
        int result;
        // flock blocks until other holders release the lock. It is retried when a signal
        // interrupts the wait.
        do {
            result = ::flock(fd_, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            // errno is saved before close, which may overwrite it.
            int error = errno;
            ::close(fd_);
            throw RegistryError(failure("cannot lock", lockFile, error));
        }
    }
    ~HiveLock() { ::close(fd_); }  // closing releases the lock
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

  private:
    int fd_;
};

}  // namespace

HiveStore::HiveStore(std::filesystem::path directory, Hive hive)
    : directory_(std::move(directory)),
      file_(directory_ / (std::string(hiveFileStem(hive)) + ".hive")),
      hive_(hive) {}

HiveContents HiveStore::read() const {
    std::error_code ec;
    auto status = std::filesystem::status(file_, ec);
    // Checked before the error code, so a missing file gives an empty hive rather than an error.
    if (status.type() == std::filesystem::file_type::not_found) {
        return HiveContents();
    }
    if (ec) {
        throw RegistryError(failure("cannot reach", file_, ec.value()));
    }
    if (status.type() != std::filesystem::file_type::regular) {
        throw DamagedHiveError("damaged registry hive '" + file_.string() + "': not a file");
    }
    auto size = std::filesystem::file_size(file_, ec);
    // A failed size query is not refused here; the nonzero code makes the read below throw.
    if (!ec && size > kMaxFileSize) {
        throw DamagedHiveError("damaged registry hive '" + file_.string() + "': too large");
    }
    std::ifstream in(file_, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || ec) {
        throw RegistryError(failure("cannot read", file_, errno));
    }
    try {
        return HiveContents::parse(std::move(bytes).str());
    } catch (const DamagedHiveError& error) {
        // Prefixes the file path to the line-numbered message from parse.
        throw DamagedHiveError(file_.string() + ": " + error.what());
    }
}

void HiveStore::update(const std::function<bool(HiveContents&)>& change) {
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) {
        throw RegistryError(failure("cannot create the registry folder", directory_, ec.value()));
    }
    // The lock is taken before the read, so concurrent read-change-write cycles run one after
    // another. Without it, one writer's change could be lost.
    HiveLock lock(file_.string() + ".lock");
    HiveContents contents = read();
    // A change answering false leaves the file untouched. A change that throws also leaves it
    // untouched.
    if (!change(contents)) {
        return;
    }
    try {
        profile::replaceFileAtomically(file_, contents.serialise());
    } catch (const profile::FileWriteError& error) {
        // Write failures from the profile layer reach callers as RegistryError.
        throw RegistryError(error.what());
    }
}

}  // namespace tractview::registry
