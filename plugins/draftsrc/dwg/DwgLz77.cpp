#include "plugins/draftsrc/dwg/DwgLz77.h"

#include <algorithm>
#include <limits>

#include "plugins/draftsrc/dwg/DwgLzCopy.h"

namespace draftsrc {

namespace {

// The decoding steps, over a copy of the stream's position that the
// stream takes back after each call: kept inside this file so that they are
// inlined into one loop, and on a copy of its own so that the position
// stays in registers while bytes are written.
class Decoder {
  public:
    explicit Decoder(const DwgLz77Stream::Position& position) : p_(position) {}
    const DwgLz77Stream::Position& Position() const { return p_; }

    // Reading past the end sets `p_.overrun` and yields zeros, which the caller
    // turns into an error once.
    uint8_t Next() {
        if (p_.at >= p_.in.size()) {
            p_.overrun = true;
            return 0;
        }
        return p_.in[p_.at++];
    }

    // A run length: a non-zero byte as is, else 0xFF (or `base`) plus every
    // following zero byte's 0xFF plus the closing non-zero byte.
    std::size_t LongLength(std::size_t base) {
        std::size_t total = base;
        for (;;) {
            const uint8_t b = Next();
            if (p_.overrun) {
                return 0;
            }
            if (b != 0) {
                return total + b;
            }
            total += 0xFF;
        }
    }

    // A literal length byte; a byte with a high nibble is not a length but the
    // next opcode, handed back through `opcode`.
    std::size_t LiteralLength(uint8_t& opcode) {
        opcode = 0;
        const uint8_t b = Next();
        if (b == 0) {
            return LongLength(0x0F) + 3;
        }
        if ((b & 0xF0) != 0) {
            opcode = b;
            return 0;
        }
        return b + 3u;
    }

    bool Fail(const char* why) {
        p_.failure = why;
        return false;
    }

    // How much of `count` bytes fits; false when they may not be cut. Cut, they
    // end the stream.
    bool Fit(std::size_t& count) {
        if (count <= p_.out.size() - p_.written) {
            return true;
        }
        if (p_.overflow == DwgLz77Overflow::kRefuse) {
            return Fail("compressed data expands past its declared size");
        }
        count = p_.out.size() - p_.written;
        p_.ended = true;
        return true;
    }

    bool CopyLiterals(std::size_t count) {
        if (!Fit(count)) {
            return false;
        }
        if (count > p_.in.size() - p_.at) {
            return Fail("compressed data runs past its page");
        }
        DwgCopyBytes(p_.out.data() + p_.written, p_.in.data() + p_.at, count,
                     std::min(p_.in.size() - p_.at, p_.out.size() - p_.written) - count);
        p_.written += count;
        p_.at += count;
        return true;
    }

    // One back-reference and the literals after it, or the end mark.
    bool Instruction() {
        uint8_t opcode = p_.opcode != 0 ? p_.opcode : Next();
        if (p_.overrun) {
            return Fail("compressed data ends without its end mark");
        }
        if (opcode == 0x11) {
            p_.ended = true;
            return true;
        }
        std::size_t length = 0;
        std::size_t offset = 0;
        std::size_t literals = 0;
        if (opcode >= 0x40) {
            length = (opcode >> 4) - 1;
            offset = (static_cast<std::size_t>(Next()) << 2) | ((opcode & 0x0C) >> 2);
            literals = opcode & 0x03;
        } else if (opcode >= 0x10) {
            if (opcode == 0x10 || opcode == 0x20) {
                length = LongLength(0) + (opcode == 0x10 ? 9 : 0x21);
            } else if (opcode < 0x20) {
                length = (opcode & 0x0F) + 2;
            } else {
                length = opcode - 0x1E;
            }
            const uint8_t first = Next();
            offset = (first >> 2) | (static_cast<std::size_t>(Next()) << 6);
            if (opcode < 0x20) {
                offset += 0x3FFF;
            }
            literals = first & 0x03;
        } else {
            return Fail("compressed data holds an unknown opcode");
        }
        p_.opcode = 0;
        if (literals == 0) {
            literals = LiteralLength(p_.opcode);
        }
        if (p_.overrun) {
            return Fail("compressed data ends inside an instruction");
        }
        // The stored offset is one less than the distance back.
        const std::size_t distance = offset + 1;
        if (distance > p_.written) {
            return Fail("compressed data refers back before its start");
        }
        if (!Fit(length)) {
            return false;
        }
        DwgCopyBack(p_.out.data() + p_.written, distance, length,
                    p_.out.size() - p_.written - length);
        p_.written += length;
        return p_.ended || CopyLiterals(literals);
    }

    bool Produce(std::size_t upTo, std::string& reason) {
        if (p_.failure == nullptr && !p_.started) {
            p_.started = true;
            CopyLiterals(LiteralLength(p_.opcode));
        }
        while (p_.failure == nullptr && !p_.ended && p_.written < upTo) {
            Instruction();
        }
        if (p_.failure != nullptr) {
            reason = p_.failure;
            return false;
        }
        return true;
    }

  private:
    DwgLz77Stream::Position p_;
};

}  // namespace

bool DwgLz77Stream::Produce(std::size_t upTo, std::string& reason) {
    Decoder decoder(position_);
    const bool produced = decoder.Produce(upTo, reason);
    position_ = decoder.Position();
    return produced;
}

std::ptrdiff_t DwgLz77Decompress(std::span<const uint8_t> in, std::span<uint8_t> out,
                                 std::string& reason, DwgLz77Overflow overflow) {
    DwgLz77Stream stream(in, out, overflow);
    if (!stream.Produce(std::numeric_limits<std::size_t>::max(), reason)) {
        return -1;
    }
    return static_cast<std::ptrdiff_t>(stream.Written());
}

}  // namespace draftsrc
