#include "plugins/draftsrc/dwg/DwgR2007Lz.h"

#include <array>
#include <cstring>
#include <limits>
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

// A full run of 32 is its four 8-byte words in reverse order.
static_assert([] {
    for (std::size_t i = 0; i < 32; ++i) {
        if (kLiteralSources[32][i] != (3 - i / 8) * 8 + i % 8) {
            return false;
        }
    }
    return true;
}());

void CopyFullLiteralRun(const uint8_t* from, uint8_t* to) {
    for (std::size_t word = 0; word < 4; ++word) {
        std::memcpy(to + 8 * word, from + 8 * (3 - word), 8);
    }
}

void CopyLiteralRun(const uint8_t* from, std::size_t count, uint8_t* to) {
    const auto& sources = kLiteralSources[count];
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[sources[i]];
    }
}

// The decoding steps, over a copy of the stream's position that the
// stream takes back after each call: kept inside this file so that they are
// inlined into one loop, and on a copy of its own so that the position
// stays in registers while bytes are written.
class Decoder {
  public:
    explicit Decoder(const DwgR2007LzStream::Position& position) : p_(position) {}
    const DwgR2007LzStream::Position& Position() const { return p_; }

    bool Produce(std::size_t upTo, std::string& reason) {
        if (!p_.started) {
            p_.started = true;
            if (!p_.in.empty() && p_.in[0] >> 4 == 2) {
                p_.at = 3;
                p_.literals = Next() & 7;
            }
        }
        while (p_.at < p_.in.size() && p_.written < upTo) {
            if (p_.literals == 0) {
                p_.literals = LiteralLength(Next());
            }
            if (!CopyLiterals(p_.literals) || p_.at >= p_.in.size()) {
                p_.literals = 0;
                break;
            }
            p_.literals = CopyMatches();
        }
        if (p_.failure != nullptr) {
            reason = p_.failure;
            return false;
        }
        return true;
    }

    uint8_t Next() {
        if (p_.at >= p_.in.size()) {
            Fail("compressed data ends inside an instruction");
            return 0;
        }
        return p_.in[p_.at++];
    }

    bool Fail(const char* why) {
        if (p_.failure == nullptr) {
            p_.failure = why;
        }
        p_.at = p_.in.size();  // stop the loops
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
                } while (n == 0xFFFF && p_.failure == nullptr);
            }
        }
        return length;
    }

    bool CopyLiterals(std::size_t count) {
        if (p_.failure != nullptr) {
            return false;
        }
        if (count > p_.in.size() - p_.at) {
            return Fail("compressed data runs past its end");
        }
        if (count > p_.out.size() - p_.written) {
            return Fail("compressed data expands past its declared size");
        }
        uint8_t* to = p_.out.data() + p_.written;
        const uint8_t* from = p_.in.data() + p_.at;
        for (; count >= 32; count -= 32, from += 32, to += 32) {
            CopyFullLiteralRun(from, to);
        }
        if (count > 0) {
            CopyLiteralRun(from, count, to);
        }
        p_.at = static_cast<std::size_t>(from + count - p_.in.data());
        p_.written = static_cast<std::size_t>(to + count - p_.out.data());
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
        if (p_.failure != nullptr) {
            return false;
        }
        if (distance == 0 || distance > p_.written) {
            return Fail("compressed data refers back before its start");
        }
        if (length > p_.out.size() - p_.written) {
            return Fail("compressed data expands past its declared size");
        }
        DwgCopyBack(p_.out.data() + p_.written, distance, length,
                    p_.out.size() - p_.written - length);
        p_.written += length;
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
            if ((opcode & 7) != 0 || p_.at >= p_.in.size()) {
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

  private:
    DwgR2007LzStream::Position p_;
};

}  // namespace

bool DwgR2007LzStream::Produce(std::size_t upTo, std::string& reason) {
    Decoder decoder(position_);
    const bool produced = decoder.Produce(upTo, reason);
    position_ = decoder.Position();
    return produced;
}

std::ptrdiff_t DwgR2007Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                  std::string& reason) {
    DwgR2007LzStream stream(in, out);
    if (!stream.Produce(std::numeric_limits<std::size_t>::max(), reason)) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(stream.Written());
}

}  // namespace draftsrc
