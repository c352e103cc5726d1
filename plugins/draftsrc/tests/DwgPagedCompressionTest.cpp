#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgLz77.h"
#include "plugins/draftsrc/dwg/DwgR2007Lz.h"
#include "plugins/draftsrc/tests/DwgPagedFixture.h"

namespace draftsrc {
namespace {

struct Case {
    const char* what;
    std::vector<uint8_t> in;
    std::size_t room;               // bytes the output may hold
    std::vector<uint8_t> expected;  // when it decompresses
    const char* reason = nullptr;   // when it does not
};

template <class Decompress>
void RunCases(const std::vector<Case>& cases, Decompress decompress) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out(c.room, 0xEE);
        std::string reason;
        const auto produced = decompress(c.in, out, reason);
        if (c.reason == nullptr) {
            ASSERT_GE(produced, 0) << reason;
            out.resize(static_cast<std::size_t>(produced));
            EXPECT_EQ(out, c.expected);
        } else {
            EXPECT_EQ(produced, -1);
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
    }
}

// A stream asked for a little more at a time gives, whatever the steps,
// what it gives whole: it stops only between instructions and goes on
// where it stopped.
template <class Stream>
void ExpectSteppedLikeWhole(const std::vector<uint8_t>& in, const std::vector<uint8_t>& whole) {
    for (std::size_t step = 1; step <= whole.size(); ++step) {
        SCOPED_TRACE(step);
        std::vector<uint8_t> out(whole.size(), 0xEE);
        Stream stream(in, out);
        std::string reason;
        for (std::size_t upTo = step; upTo < whole.size(); upTo += step) {
            ASSERT_TRUE(stream.Produce(upTo, reason)) << reason;
            ASSERT_GE(stream.Written(), upTo);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(upTo),
                                   whole.begin()));
        }
        ASSERT_TRUE(stream.Produce(SIZE_MAX, reason)) << reason;
        EXPECT_TRUE(stream.Ended());
        EXPECT_EQ(out, whole);
    }
}

TEST(DwgLz77, DecompressesInStepsAsWhole) {
    // Four literals, then five times six bytes from four back and a literal.
    std::vector<uint8_t> in = {0x01, 'a', 'b', 'c', 'd'};
    std::vector<uint8_t> whole = {'a', 'b', 'c', 'd'};
    for (uint8_t literal = 'e'; literal < 'j'; ++literal) {
        in.insert(in.end(), {0x7D, 0x00, literal});
        for (int i = 0; i < 6; ++i) {
            whole.push_back(whole[whole.size() - 4]);
        }
        whole.push_back(literal);
    }
    // Fourteen bytes from ten back, overlapping what they write (copied a
    // word a step, with room behind them), then eight literals.
    in.insert(in.end(), {0xF4, 0x02, 0x05, '1', '2', '3', '4', '5', '6', '7', '8'});
    for (int i = 0; i < 14; ++i) {
        whole.push_back(whole[whole.size() - 10]);
    }
    whole.insert(whole.end(), {'1', '2', '3', '4', '5', '6', '7', '8'});
    in.push_back(0x11);
    ExpectSteppedLikeWhole<DwgLz77Stream>(in, whole);
}

TEST(DwgLz77, DecompressesAndRefusesWhatWouldOverrun) {
    std::vector<uint8_t> long_run(300);
    for (std::size_t i = 0; i < long_run.size(); ++i) {
        long_run[i] = static_cast<uint8_t>(i);
    }
    const std::vector<Case> cases = {
        {"literals only", {0x01, 'a', 'b', 'c', 'd', 0x11}, 16, {'a', 'b', 'c', 'd'}},
        {"a literal length in extended form", testing::Lz77Literals(long_run), 300, long_run},
        // 'abcd', then six bytes from four back (overlapping what it writes),
        // then one literal: opcode 0x7D = length 6, distance 4, one literal.
        {"an overlapping back-reference",
         {0x01, 'a', 'b', 'c', 'd', 0x7D, 0x00, 'e', 0x11},
         16,
         {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a', 'b', 'e'}},
        {"a back-reference before the start",
         {0x01, 'a', 'b', 'c', 'd', 0x71, 0x10, 'e', 0x11},
         64,
         {},
         "before"},
        {"more than the declared size",
         {0x01, 'a', 'b', 'c', 'd', 0x11},
         3,
         {},
         "past its declared size"},
        {"a literal run past the input", {0x0F, 'a', 'b'}, 64, {}, "runs past"},
        {"no end mark", {0x01, 'a', 'b', 'c', 'd'}, 64, {}, "end"},
        {"an extended length that never ends", {0x00, 0x00, 0x00}, 64, {}, "runs past"},
        {"an opcode that is no opcode", {0x01, 'a', 'b', 'c', 'd', 0x05}, 64, {}, "unknown opcode"},
    };
    RunCases(cases, [](const auto& in, auto& out, std::string& reason) {
        return DwgLz77Decompress(in, out, reason);
    });
}

// The last page of a section is read only as far as the section goes:
// stopping where the room ends gives the first bytes of the whole page,
// which refusing overflow does not.
TEST(DwgLz77, StopsWhereTheRoomEndsWhenAskedTo) {
    // Literals, an overlapping back-reference, one more literal.
    const std::vector<uint8_t> in = {0x01, 'a', 'b', 'c', 'd', 0x7D, 0x00, 'e', 0x11};
    const std::vector<uint8_t> whole = {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a', 'b', 'e'};
    for (std::size_t room = 0; room <= whole.size() + 1; ++room) {
        SCOPED_TRACE(room);
        std::vector<uint8_t> out(room, 0xEE);
        std::string reason;
        const auto stopped = DwgLz77Decompress(in, out, reason, DwgLz77Overflow::kStop);
        const std::size_t expected = std::min(room, whole.size());
        ASSERT_EQ(stopped, static_cast<std::ptrdiff_t>(expected)) << reason;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(expected),
                               whole.begin()));
        const auto refused = DwgLz77Decompress(in, out, reason);
        EXPECT_EQ(refused, room < whole.size() ? -1 : static_cast<std::ptrdiff_t>(whole.size()));
    }
    // Stopping never excuses what is wrong before the room ends.
    std::vector<uint8_t> out(64);
    std::string reason;
    EXPECT_EQ(DwgLz77Decompress(std::vector<uint8_t>{0x01, 'a', 'b', 'c', 'd', 0x71, 0x10, 'e'},
                                out, reason, DwgLz77Overflow::kStop),
              -1);
}

TEST(DwgR2007Lz, DecompressesInStepsAsWhole) {
    // A run of 40 literals (a full run of 32 stored as its 8-byte words
    // reversed, then 8), six bytes from one back, three literals, and a
    // 19-byte reference 40 back.
    std::vector<uint8_t> in = {0x0F, 40 - 0x17};
    std::vector<uint8_t> whole;
    for (uint8_t word = 0; word < 4; ++word) {
        for (uint8_t i = 0; i < 8; ++i) {
            in.push_back(static_cast<uint8_t>(8 * (3 - word) + i));
        }
    }
    for (uint8_t i = 32; i < 40; ++i) {
        in.push_back(i);
    }
    for (uint8_t i = 0; i < 40; ++i) {
        whole.push_back(i);
    }
    // Length 6 from 1 back, then the three literals stored reversed.
    in.insert(in.end(), {0x60, 0x03, 0x01, 0x24, 0x80});
    whole.insert(whole.end(), {39, 39, 39, 39, 39, 39, 0x80, 0x24, 0x01});
    // Length 19 from 40 back (distance 39 + 1), no literals after it.
    in.insert(in.end(), {0x00, 39, 0x00});
    for (int i = 0; i < 19; ++i) {
        whole.push_back(whole[whole.size() - 40]);
    }
    std::vector<uint8_t> out(whole.size());
    std::string reason;
    ASSERT_EQ(DwgR2007Decompress(in, out, reason), static_cast<std::ptrdiff_t>(whole.size()))
        << reason;
    ASSERT_EQ(out, whole);
    ExpectSteppedLikeWhole<DwgR2007LzStream>(in, whole);
}

TEST(DwgR2007Lz, DecompressesItsShuffledLiteralsAndRefusesWhatWouldOverrun) {
    const std::vector<Case> cases = {
        // The start of a real file header: two literals stored swapped, six
        // bytes copied from one back, then three literals stored reversed.
        {"a file header's first fields",
         {0x20, 0x00, 0x00, 0x02, 0x00, 0x70, 0x60, 0x03, 0x01, 0x24, 0x80},
         0x20,
         {0x70, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x24, 0x01}},
        // A literal length byte of 0x02 means ten bytes, laid out as the
        // tenth, then the second to ninth, then the first.
        {"a ten-byte literal run",
         {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         0x20,
         {10, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
        {"a back-reference before the start",
         {0x20, 0x00, 0x00, 0x02, 0x00, 0x70, 0x60, 0x13, 0x01, 0x24, 0x80},
         0x20,
         {},
         "before"},
        {"more than the declared size",
         {0x20, 0x00, 0x00, 0x02, 0x00, 0x70, 0x60, 0x03, 0x01, 0x24, 0x80},
         9,
         {},
         "past its declared size"},
        {"a literal run past the input", {0x02, 1, 2, 3}, 0x20, {}, "runs past"},
        {"an instruction cut short",
         {0x20, 0x00, 0x00, 0x02, 0x00, 0x70, 0x60},
         0x20,
         {},
         "inside an instruction"},
    };
    RunCases(cases, [](const auto& in, auto& out, std::string& reason) {
        return DwgR2007Decompress(in, out, reason);
    });
}

}  // namespace
}  // namespace draftsrc
