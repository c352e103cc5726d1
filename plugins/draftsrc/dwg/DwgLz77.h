#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace draftsrc {

// The most `compressedSize` bytes can decompress to: no instruction yields
// more than 0xFF bytes for each byte it takes.
constexpr uint64_t DwgLz77MaxOutput(uint64_t compressedSize) {
    return (compressedSize + 1) * 0x100;
}

// What a page that would produce more than `out` holds does: fail, or stop
// where `out` ends (for a page of which only a first part is wanted).
enum class DwgLz77Overflow { kRefuse, kStop };

// One page of the R2004 family's LZ77 variant decompressed into `out` a
// part at a time, never writing past it: a drawing reads few of the bytes
// of its object pages.
class DwgLz77Stream {
  public:
    DwgLz77Stream(std::span<const uint8_t> compressed, std::span<uint8_t> out,
                  DwgLz77Overflow overflow = DwgLz77Overflow::kRefuse)
        : position_{compressed, out, overflow} {}

    // Decompresses whole instructions until at least `upTo` bytes are
    // written or the data ends (its end mark, or `out` full when stopping
    // there). False, with `reason` set, when the data ends early, refers
    // back before its start or (refusing overflow) would produce more than
    // `out` holds; the stream then stays failed.
    bool Produce(std::size_t upTo, std::string& reason);
    std::size_t Written() const { return position_.written; }
    bool Ended() const { return position_.ended; }

    // Where decoding stands between calls.
    struct Position {
        std::span<const uint8_t> in;
        std::span<uint8_t> out;
        DwgLz77Overflow overflow = DwgLz77Overflow::kRefuse;
        std::size_t at = 0;
        std::size_t written = 0;
        uint8_t opcode = 0;  // read with the last literal length, not run yet
        bool started = false;
        bool overrun = false;  // the input was read past its end
        bool ended = false;
        const char* failure = nullptr;
    };

  private:
    Position position_;
};

// Decompresses a whole page with DwgLz77Stream. Returns the number of bytes
// produced, or -1 with `reason` set.
std::ptrdiff_t DwgLz77Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                 std::string& reason,
                                 DwgLz77Overflow overflow = DwgLz77Overflow::kRefuse);

}  // namespace draftsrc
