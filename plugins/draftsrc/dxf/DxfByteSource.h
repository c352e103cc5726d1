#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace draftsrc {

// Sequential, buffered bytes of a DXF file (or of a memory image of one) with
// the seeks the reader needs: back one byte, and back to a remembered place.
class DxfByteSource {
  public:
    DxfByteSource() = default;
    ~DxfByteSource();
    DxfByteSource(const DxfByteSource&) = delete;
    DxfByteSource& operator=(const DxfByteSource&) = delete;

    // The file's bytes up to the size it has now; what is added later is
    // not read.
    bool OpenFile(const std::string& path);
    void OpenMemory(const unsigned char* data, std::size_t size);

    // The next byte, or -1 at the end.
    int Get() { return next_ < end_ ? *next_++ : Refill(); }
    // Copies bytes up to a line feed or carriage return, the end, or capacity
    // bytes, whichever comes first. The ending character is consumed and
    // answered ('\n' or '\r'); -1 at the end, 0 when capacity ran out.
    std::size_t ReadLineInto(char* destination, std::size_t capacity, int& ending);
    // Up to count bytes; answers how many came.
    std::size_t Read(unsigned char* destination, std::size_t count);

    uint64_t Tell() const { return baseOffset_ + static_cast<uint64_t>(next_ - base_); }
    void Seek(uint64_t offset);
    uint64_t Size() const { return size_; }
    uint64_t Remaining() const { return Tell() < size_ ? size_ - Tell() : 0; }

  private:
    int Refill();

    int fd_ = -1;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t capacity_ = 0;
    const unsigned char* base_ = nullptr;  // holds the bytes from baseOffset_ on
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
    uint64_t baseOffset_ = 0;
    uint64_t size_ = 0;
};

}  // namespace draftsrc
