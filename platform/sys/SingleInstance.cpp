#include "platform/sys/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tractview::sys {

SingleInstance::SingleInstance(std::string_view programName, const std::string& folder) {
    const std::string path =
        folder + "/" + std::string(programName) + "-" + std::to_string(getuid()) + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return;
    }
    int result;
    do {
        result = flock(fd_, LOCK_EX | LOCK_NB);
    } while (result == -1 && errno == EINTR);
    if (result == -1 && errno == EWOULDBLOCK) {
        onlyInstance_ = false;
    }
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) {
        close(fd_);  // closing drops the lock
    }
}

std::string SingleInstance::runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0') {
        return runtime;
    }
    const char* temporary = std::getenv("TMPDIR");
    return temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
}

}  // namespace tractview::sys
