#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace draftsrc {

// Data of the R2007 file's LZ77 variant decompressed into `out` a part at a
// time, never writing past it: a drawing reads few of the bytes of its
// object pages.
class DwgR2007LzStream {
  public:
    DwgR2007LzStream(std::span<const uint8_t> in, std::span<uint8_t> out) : position_{in, out} {}

    // Decompresses whole instructions until at least `upTo` bytes are
    // written or the data ends. False, with `reason` set, when the data
    // ends inside an instruction, refers back before its start or would
    // produce more than `out` holds; the stream then stays failed.
    bool Produce(std::size_t upTo, std::string& reason);
    std::size_t Written() const { return position_.written; }
    bool Ended() const { return position_.at >= position_.in.size(); }

    // Where decoding stands between calls.
    struct Position {
        std::span<const uint8_t> in;
        std::span<uint8_t> out;
        std::size_t at = 0;
        std::size_t written = 0;
        std::size_t literals = 0;  // the literal run the last instruction named
        bool started = false;
        const char* failure = nullptr;
    };

  private:
    Position position_;
};

// Decompresses the whole of `in` with DwgR2007LzStream. Returns the number
// of bytes produced, or -1 with `reason` set.
std::ptrdiff_t DwgR2007Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                  std::string& reason);

}  // namespace draftsrc
