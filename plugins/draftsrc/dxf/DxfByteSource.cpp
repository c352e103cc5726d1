#include "plugins/draftsrc/dxf/DxfByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace draftsrc {

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;

// The place of the first line feed or carriage return among the count bytes,
// or count. Looks at eight bytes at a time: most lines of a drawing are that
// short, and the long ones go eight times as fast.
std::size_t FindLineEnd(const unsigned char* bytes, std::size_t count) {
    std::size_t at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t kOnes = 0x0101010101010101ULL;
        constexpr uint64_t kHighBits = 0x8080808080808080ULL;
        for (; at + 8 <= count; at += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + at, 8);
            const uint64_t feeds = word ^ (kOnes * '\n');
            const uint64_t returns = word ^ (kOnes * '\r');
            // A byte's high bit is set where that byte is zero, and maybe in
            // bytes after it: the lowest one marks the first match.
            const uint64_t found =
                (((feeds - kOnes) & ~feeds) | ((returns - kOnes) & ~returns)) & kHighBits;
            if (found != 0) {
                return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
            }
        }
    }
    for (; at < count; ++at) {
        if (bytes[at] == '\n' || bytes[at] == '\r') {
            return at;
        }
    }
    return count;
}

}  // namespace

DxfByteSource::~DxfByteSource() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DxfByteSource::OpenFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    struct stat status {};
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    size_ = static_cast<uint64_t>(status.st_size);
    // A small file needs no more than its own size; the buffer is filled
    // before it is read, so it is not cleared first.
    capacity_ = static_cast<std::size_t>(std::clamp<uint64_t>(size_, 1, kBufferSize));
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
    base_ = next_ = end_ = buffer_.get();
    return true;
}

void DxfByteSource::OpenMemory(const unsigned char* data, std::size_t size) {
    base_ = next_ = data;
    end_ = data + size;
    size_ = size;
}

int DxfByteSource::Refill() {
    // Nothing lies past the size the file had when opened, and keeping what
    // is held lets a later seek back find it without reading it again.
    if (fd_ < 0 || baseOffset_ + static_cast<uint64_t>(end_ - base_) >= size_) {
        return -1;
    }
    baseOffset_ += static_cast<uint64_t>(end_ - base_);
    base_ = next_ = end_ = buffer_.get();
    ssize_t got;
    do {
        got = ::pread(fd_, buffer_.get(), capacity_, static_cast<off_t>(baseOffset_));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
        return -1;
    }
    end_ = base_ + got;
    return *next_++;
}

std::size_t DxfByteSource::Read(unsigned char* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (next_ == end_) {
            const int byte = Refill();
            if (byte < 0) {
                break;
            }
            destination[done++] = static_cast<unsigned char>(byte);
            continue;
        }
        const std::size_t chunk = std::min(count - done, static_cast<std::size_t>(end_ - next_));
        std::memcpy(destination + done, next_, chunk);
        next_ += chunk;
        done += chunk;
    }
    return done;
}

std::size_t DxfByteSource::ReadLineInto(char* destination, std::size_t capacity, int& ending) {
    std::size_t done = 0;
    while (done < capacity) {
        if (next_ == end_ && Refill() >= 0) {
            --next_;  // Refill hands out the first byte; take it through the scan below
        }
        if (next_ == end_) {
            ending = -1;
            return done;
        }
        const std::size_t room = std::min(capacity - done, static_cast<std::size_t>(end_ - next_));
        const std::size_t length = FindLineEnd(next_, room);
        std::memcpy(destination + done, next_, length);
        if (length < room) {
            ending = next_[length];
            next_ += length + 1;
            return done + length;
        }
        next_ += room;
        done += room;
    }
    ending = 0;
    return done;
}

void DxfByteSource::Seek(uint64_t offset) {
    const uint64_t held = static_cast<uint64_t>(end_ - base_);
    if (offset >= baseOffset_ && offset - baseOffset_ <= held) {
        next_ = base_ + (offset - baseOffset_);
        return;
    }
    if (fd_ < 0) {  // a memory image holds everything; past its end reads nothing
        next_ = end_;
        return;
    }
    baseOffset_ = offset;
    base_ = next_ = end_ = buffer_.get();
}

}  // namespace draftsrc
