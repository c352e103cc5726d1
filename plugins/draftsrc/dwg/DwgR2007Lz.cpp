#include "plugins/draftsrc/dwg/DwgR2007Lz.h"

#include <array>
#include <utility>

#include "plugins/draftsrc/dwg/DwgLzCopy.h"

namespace draftsrc {

namespace {

// How a run of 1 to 32 literal bytes is laid out in the stream: the run is
// written as these pieces in this order, each piece being `count` bytes from
// `offset` in the stream laid out by its own entry again (one byte as is).
struct Piece {
    uint8_t count;
    uint8_t offset;
};
using Layout = std::array<Piece, 5>;  // unused pieces have count 0

constexpr std::array<Layout, 33> kLiteralLayouts = {{
    {},
    {{{1, 0}}},
    {{{1, 1}, {1, 0}}},
    {{{1, 2}, {1, 1}, {1, 0}}},
    {{{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
    {{{1, 4}, {4, 0}}},
    {{{1, 5}, {4, 1}, {1, 0}}},
    {{{2, 5}, {4, 1}, {1, 0}}},
    {{{4, 0}, {4, 4}}},
    {{{1, 8}, {8, 0}}},
    {{{1, 9}, {8, 1}, {1, 0}}},
    {{{2, 9}, {8, 1}, {1, 0}}},
    {{{4, 8}, {8, 0}}},
    {{{1, 12}, {4, 8}, {8, 0}}},
    {{{1, 13}, {4, 9}, {8, 1}, {1, 0}}},
    {{{2, 13}, {4, 9}, {8, 1}, {1, 0}}},
    {{{8, 8}, {8, 0}}},
    {{{8, 9}, {1, 8}, {8, 0}}},
    {{{1, 17}, {16, 1}, {1, 0}}},
    {{{3, 16}, {16, 0}}},
    {{{4, 16}, {16, 0}}},
    {{{1, 20}, {4, 16}, {16, 0}}},
    {{{2, 20}, {4, 16}, {16, 0}}},
    {{{3, 20}, {4, 16}, {16, 0}}},
    {{{8, 16}, {16, 0}}},
    {{{8, 17}, {1, 16}, {16, 0}}},
    {{{1, 25}, {8, 17}, {1, 16}, {16, 0}}},
    {{{2, 25}, {8, 17}, {1, 16}, {16, 0}}},
    {{{4, 24}, {8, 16}, {16, 0}}},
    {{{1, 28}, {4, 24}, {8, 16}, {16, 0}}},
    {{{2, 28}, {4, 24}, {8, 16}, {16, 0}}},
    {{{1, 30}, {4, 26}, {8, 18}, {16, 2}, {2, 0}}},
    {{{16, 16}, {16, 0}}},
}};

// Where each byte of a run of `count` literals comes from in the stream:
// the layouts flattened, each piece's offset added to those of its parts.
using Sources = std::array<std::array<uint8_t, 32>, 33>;

constexpr void Flatten(std::size_t count, uint8_t base, std::array<uint8_t, 32>& into,
                       std::size_t& filled) {
    if (count == 1) {
        into[filled++] = base;
        return;
    }
    for (const Piece& piece : kLiteralLayouts[count]) {
        if (piece.count != 0) {
            Flatten(piece.count, static_cast<uint8_t>(base + piece.offset), into, filled);
        }
    }
}

constexpr Sources MakeSources() {
    Sources sources{};
    for (std::size_t count = 1; count < sources.size(); ++count) {
        std::size_t filled = 0;
        Flatten(count, 0, sources[count], filled);
    }
    return sources;
}

constexpr Sources kLiteralSources = MakeSources();

void CopyLiteralRun(const uint8_t* from, std::size_t count, uint8_t* to) {
    const auto& sources = kLiteralSources[count];
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[sources[i]];
    }
}

class Decoder {
  public:
    Decoder(std::span<const uint8_t> in, std::span<uint8_t> out, std::string& reason)
        : in_(in), out_(out), reason_(reason) {}

    std::ptrdiff_t Run() {
        std::size_t literals = 0;
        if (!in_.empty() && in_[0] >> 4 == 2) {
            at_ = 3;
            literals = Next() & 7;
        }
        while (at_ < in_.size()) {
            if (literals == 0) {
                literals = LiteralLength(Next());
            }
            if (!CopyLiterals(literals) || at_ >= in_.size()) {
                break;
            }
            literals = CopyMatches();
        }
        return failed_ ? -1 : static_cast<std::ptrdiff_t>(written_);
    }

  private:
    uint8_t Next() {
        if (at_ >= in_.size()) {
            Fail("compressed data ends inside an instruction");
            return 0;
        }
        return in_[at_++];
    }

    bool Fail(const char* why) {
        if (!failed_) {
            reason_ = why;
        }
        failed_ = true;
        at_ = in_.size();  // stop the loops
        return false;
    }

    std::size_t LiteralLength(uint8_t opcode) {
        std::size_t length = opcode + 8u;
        if (length == 0x17) {
            std::size_t n = Next();
            length += n;
            if (n == 0xFF) {
                do {
                    n = Next();
                    n |= static_cast<std::size_t>(Next()) << 8;
                    length += n;
                } while (n == 0xFFFF && !failed_);
            }
        }
        return length;
    }

    bool CopyLiterals(std::size_t count) {
        if (failed_) {
            return false;
        }
        if (count > in_.size() - at_) {
            return Fail("compressed data runs past its end");
        }
        if (count > out_.size() - written_) {
            return Fail("compressed data expands past its declared size");
        }
        uint8_t* to = out_.data() + written_;
        const uint8_t* from = in_.data() + at_;
        for (; count >= 32; count -= 32, from += 32, to += 32) {
            CopyLiteralRun(from, 32, to);
        }
        if (count > 0) {
            CopyLiteralRun(from, count, to);
        }
        at_ = static_cast<std::size_t>(from + count - in_.data());
        written_ = static_cast<std::size_t>(to + count - out_.data());
        return true;
    }

    // One back-reference instruction from `opcode`: its distance, length and
    // the opcode that follows it.
    void ReadInstruction(uint8_t& opcode, std::size_t& distance, std::size_t& length) {
        switch (opcode >> 4) {
            case 0:
                length = (opcode & 0x0F) + 0x13u;
                distance = Next();
                opcode = Next();
                length += (opcode >> 3) & 0x10;
                distance += ((opcode & 0x78u) << 5) + 1;
                break;
            case 1:
                length = (opcode & 0x0F) + 3u;
                distance = Next();
                opcode = Next();
                distance += ((opcode & 0xF8u) << 5) + 1;
                break;
            case 2:
                distance = Next();
                distance |= static_cast<std::size_t>(Next()) << 8;
                length = opcode & 7u;
                if ((opcode & 8) == 0) {
                    opcode = Next();
                    length += opcode & 0xF8u;
                } else {
                    ++distance;
                    length += static_cast<std::size_t>(Next()) << 3;
                    opcode = Next();
                    length += ((opcode & 0xF8u) << 8) + 0x100;
                }
                break;
            default:
                length = opcode >> 4;
                distance = opcode & 0x0Fu;
                opcode = Next();
                distance += ((opcode & 0xF8u) << 1) + 1;
                break;
        }
    }

    bool CopyMatch(std::size_t distance, std::size_t length) {
        if (failed_) {
            return false;
        }
        if (distance == 0 || distance > written_) {
            return Fail("compressed data refers back before its start");
        }
        if (length > out_.size() - written_) {
            return Fail("compressed data expands past its declared size");
        }
        DwgCopyBack(out_.data() + written_, distance, length);
        written_ += length;
        return true;
    }

    // Back-references until one names a literal run; returns that run's
    // length.
    std::size_t CopyMatches() {
        uint8_t opcode = Next();
        std::size_t distance = 0;
        std::size_t length = 0;
        ReadInstruction(opcode, distance, length);
        for (;;) {
            if (!CopyMatch(distance, length)) {
                return 0;
            }
            if ((opcode & 7) != 0 || at_ >= in_.size()) {
                return opcode & 7u;
            }
            opcode = Next();
            if (opcode >> 4 == 0) {
                return LiteralLength(opcode);
            }
            if (opcode >> 4 == 0x0F) {
                opcode &= 0x0F;
            }
            ReadInstruction(opcode, distance, length);
        }
    }

    std::span<const uint8_t> in_;
    std::span<uint8_t> out_;
    std::string& reason_;
    std::size_t at_ = 0;
    std::size_t written_ = 0;
    bool failed_ = false;
};

}  // namespace

std::ptrdiff_t DwgR2007Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                  std::string& reason) {
    return Decoder(in, out, reason).Run();
}

}  // namespace draftsrc
