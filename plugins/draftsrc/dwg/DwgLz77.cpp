#include "plugins/draftsrc/dwg/DwgLz77.h"

#include "plugins/draftsrc/dwg/DwgLzCopy.h"

namespace draftsrc {

namespace {

// A cursor over the compressed bytes; reading past the end sets `overrun`
// and yields zeros, which the caller turns into an error once.
struct Input {
    std::span<const uint8_t> bytes;
    std::size_t at = 0;
    bool overrun = false;

    uint8_t Next() {
        if (at >= bytes.size()) {
            overrun = true;
            return 0;
        }
        return bytes[at++];
    }
    bool AtEnd() const { return at >= bytes.size(); }
};

// A run length: a non-zero byte as is, else 0xFF (or `base`) plus every
// following zero byte's 0xFF plus the closing non-zero byte.
std::size_t LongLength(Input& in, std::size_t base) {
    std::size_t total = base;
    for (;;) {
        const uint8_t b = in.Next();
        if (in.overrun) {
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
std::size_t LiteralLength(Input& in, uint8_t& opcode) {
    opcode = 0;
    const uint8_t b = in.Next();
    if (b == 0) {
        return LongLength(in, 0x0F) + 3;
    }
    if ((b & 0xF0) != 0) {
        opcode = b;
        return 0;
    }
    return b + 3u;
}

}  // namespace

std::ptrdiff_t DwgLz77Decompress(std::span<const uint8_t> compressed, std::span<uint8_t> out,
                                 std::string& reason, DwgLz77Overflow overflow) {
    Input in{compressed};
    std::size_t written = 0;
    bool full = false;  // stopped where `out` ends
    // How much of `count` bytes fits; false when they may not be cut.
    auto fit = [&](std::size_t& count) {
        if (count <= out.size() - written) {
            return true;
        }
        if (overflow == DwgLz77Overflow::kRefuse) {
            reason = "compressed data expands past its declared size";
            return false;
        }
        count = out.size() - written;
        full = true;
        return true;
    };
    auto copyLiterals = [&](std::size_t count) {
        if (!fit(count)) {
            return false;
        }
        if (count > compressed.size() - in.at) {
            reason = "compressed data runs past its page";
            return false;
        }
        DwgCopyBytes(out.data() + written, compressed.data() + in.at, count);
        written += count;
        in.at += count;
        return true;
    };

    uint8_t opcode = 0;
    if (!copyLiterals(LiteralLength(in, opcode))) {
        return -1;
    }
    while (!full) {
        if (opcode == 0) {
            opcode = in.Next();
        }
        if (in.overrun) {
            reason = "compressed data ends without its end mark";
            return -1;
        }
        if (opcode == 0x11) {
            break;
        }
        std::size_t length = 0;
        std::size_t offset = 0;
        std::size_t literals = 0;
        if (opcode >= 0x40) {
            length = (opcode >> 4) - 1;
            offset = (static_cast<std::size_t>(in.Next()) << 2) | ((opcode & 0x0C) >> 2);
            literals = opcode & 0x03;
        } else if (opcode >= 0x10) {
            if (opcode == 0x10 || opcode == 0x20) {
                length = LongLength(in, 0) + (opcode == 0x10 ? 9 : 0x21);
            } else if (opcode < 0x20) {
                length = (opcode & 0x0F) + 2;
            } else {
                length = opcode - 0x1E;
            }
            const uint8_t first = in.Next();
            offset = (first >> 2) | (static_cast<std::size_t>(in.Next()) << 6);
            if (opcode < 0x20) {
                offset += 0x3FFF;
            }
            literals = first & 0x03;
        } else {
            reason = "compressed data holds an unknown opcode";
            return -1;
        }
        uint8_t next = 0;
        if (literals == 0) {
            literals = LiteralLength(in, next);
        }
        if (in.overrun) {
            reason = "compressed data ends inside an instruction";
            return -1;
        }
        // The stored offset is one less than the distance back.
        const std::size_t distance = offset + 1;
        if (distance > written) {
            reason = "compressed data refers back before its start";
            return -1;
        }
        if (!fit(length)) {
            return -1;
        }
        DwgCopyBack(out.data() + written, distance, length);
        written += length;
        if (!full && !copyLiterals(literals)) {
            return -1;
        }
        opcode = next;
    }
    return static_cast<std::ptrdiff_t>(written);
}

}  // namespace draftsrc
