#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "plugins/draftsrc/dwg/DwgCrc16.h"
#include "plugins/draftsrc/dwg/DwgObjectMap.h"

namespace draftsrc {
namespace {

// A modular char as the map stores its deltas: seven bits a byte, the high
// bit set on every byte but the last, the sign in bit 6 of the last (signed).
void AppendModular(std::vector<uint8_t>& out, int64_t value, bool isSigned) {
    uint64_t rest = static_cast<uint64_t>(value < 0 ? -value : value);
    const uint64_t lastLimit = isSigned ? 0x40 : 0x80;
    while (rest >= lastLimit) {
        out.push_back(static_cast<uint8_t>(0x80 | (rest & 0x7F)));
        rest >>= 7;
    }
    out.push_back(static_cast<uint8_t>(rest | (value < 0 ? 0x40 : 0)));
}

using Entry = std::pair<uint64_t, int64_t>;  // handle, offset

// An object map: each block its size (counting the size's two bytes, most
// significant first), its deltas from handle 0 and offset 0, and its
// checksum; an empty block ends the map.
std::vector<uint8_t> MapBytes(const std::vector<std::vector<Entry>>& blocks) {
    std::vector<uint8_t> bytes;
    auto append = [&bytes](std::vector<uint8_t> block) {
        block[0] = static_cast<uint8_t>(block.size() >> 8);
        block[1] = static_cast<uint8_t>(block.size());
        const uint16_t crc = DwgCrc16(0xC0C1, block);
        block.push_back(static_cast<uint8_t>(crc >> 8));
        block.push_back(static_cast<uint8_t>(crc));
        bytes.insert(bytes.end(), block.begin(), block.end());
    };
    for (const std::vector<Entry>& entries : blocks) {
        std::vector<uint8_t> block = {0, 0};
        Entry previous{0, 0};
        for (const Entry& entry : entries) {
            AppendModular(block, static_cast<int64_t>(entry.first - previous.first), false);
            AppendModular(block, entry.second - previous.second, true);
            previous = entry;
        }
        append(block);
    }
    append({0, 0});
    return bytes;
}

// Every handle the map lists is found at its last offset, and no other,
// whether the handles leave few gaps (found by index) or many (by search),
// come in order or not, or come twice.
TEST(DwgObjectMap, FindsEveryHandleItListsAndNoOther) {
    struct Case {
        const char* what;
        std::vector<std::vector<Entry>> blocks;
        bool indexed;
        std::vector<Entry> expected;
        std::vector<uint64_t> absent;
    };
    const Case cases[] = {
        {"few gaps",
         {{{1, 10}, {2, 20}, {4, 40}}},
         true,
         {{1, 10}, {2, 20}, {4, 40}},
         {0, 3, 5, 1000}},
        {"many gaps",
         {{{1, 10}, {0x500, 20}, {0x7000, 30}}},
         false,
         {{1, 10}, {0x500, 20}, {0x7000, 30}},
         {0, 2, 0x4FF, 0x501, 0x7001}},
        {"out of order, one handle twice",
         {{{5, 50}}, {{3, 30}, {5, 55}}, {{4, 40}}},
         true,
         {{3, 30}, {4, 40}, {5, 55}},
         {1, 2, 6}},
    };
    const std::vector<uint8_t> objects(0x100, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> handles = MapBytes(c.blocks);
        DwgSections sections;
        sections.handles = handles;
        sections.objects = objects;
        DwgObjectMap map;
        std::string reason;
        ASSERT_TRUE(ReadDwgObjectMap(sections, map, reason)) << reason;
        EXPECT_EQ(!map.byHandle.empty(), c.indexed);
        ASSERT_EQ(map.entries.size(), c.expected.size());
        for (const auto& [handle, offset] : c.expected) {
            const std::size_t found = map.Find(handle);
            ASSERT_NE(found, DwgObjectMap::npos) << handle;
            EXPECT_EQ(map.entries[found].handle, handle);
            EXPECT_EQ(map.entries[found].offset, static_cast<uint64_t>(offset));
        }
        for (const uint64_t handle : c.absent) {
            EXPECT_EQ(map.Find(handle), DwgObjectMap::npos) << handle;
        }
    }
}

}  // namespace
}  // namespace draftsrc
