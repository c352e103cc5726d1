#include "plugins/draftsrc/model/CadFileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace draftsrc {

std::optional<CadFileBytes> ReadCadFileBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<CadFileBytes> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        const auto total = static_cast<std::size_t>(status.st_size);
        bytes.emplace();
        bytes->data = std::make_unique_for_overwrite<unsigned char[]>(total);
        while (bytes->size < total) {
            const ssize_t got = ::read(fd, bytes->data.get() + bytes->size, total - bytes->size);
            if (got <= 0) {
                break;
            }
            bytes->size += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace draftsrc
