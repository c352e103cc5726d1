#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/tests/DwgPagedFixture.h"

namespace draftsrc {
namespace {

using testing::PagedTestDrawings;
using testing::ReadWholeFile;

constexpr std::array<uint8_t, 16> kHeaderSentinel = {
    0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9, 0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};

// A modular char: seven bits a byte, low bits first; with `isSigned`, bit
// 0x40 of the last byte makes it negative.
bool ReadModularChar(std::span<const uint8_t> bytes, std::size_t& at, std::size_t end,
                     bool isSigned, int64_t& value) {
    uint64_t result = 0;
    for (int shift = 0; at < end && shift < 63; shift += 7) {
        const uint8_t byte = bytes[at++];
        if ((byte & 0x80) == 0) {
            if (isSigned && (byte & 0x40) != 0) {
                value = -static_cast<int64_t>(result | static_cast<uint64_t>(byte & 0x3F) << shift);
            } else {
                value = static_cast<int64_t>(result | static_cast<uint64_t>(byte) << shift);
            }
            return true;
        }
        result |= static_cast<uint64_t>(byte & 0x7F) << shift;
    }
    return false;
}

// The object map: blocks of a big-endian size (counting itself), handle and
// offset deltas, and a check sum; a block of size 2 ends it. Each block
// starts again from handle 0 and offset 0 (a drawing whose map has two
// blocks shows it: carried over, its offsets run past its objects). The
// offsets it gives, or none when it does not parse.
std::vector<int64_t> ObjectOffsets(std::span<const uint8_t> map) {
    std::vector<int64_t> offsets;
    for (std::size_t at = 0; at + 2 <= map.size();) {
        int64_t handle = 0;
        int64_t offset = 0;
        const std::size_t size = static_cast<std::size_t>(map[at] << 8 | map[at + 1]);
        if (size == 2) {
            return offsets;
        }
        if (size < 2 || at + size + 2 > map.size()) {
            return {};
        }
        const std::size_t end = at + size;
        for (at += 2; at < end;) {
            int64_t handleDelta = 0;
            int64_t offsetDelta = 0;
            if (!ReadModularChar(map, at, end, false, handleDelta) ||
                !ReadModularChar(map, at, end, true, offsetDelta)) {
                return {};
            }
            handle += handleDelta;
            offset += offsetDelta;
            offsets.push_back(offset);
        }
        at = end + 2;  // the block's check sum
    }
    return {};
}

TEST(DwgPagedDrawings, EveryDrawingAssemblesItsSectionsWithEveryChecksumHolding) {
    const auto drawings = PagedTestDrawings();
    if (drawings.empty()) {
        GTEST_SKIP() << "no paged DWG drawings under $TRACTVIEW_TESTDATA/cad/dwg";
    }
    for (const auto& path : drawings) {
        SCOPED_TRACE(path.filename().string());
        const auto file = ReadWholeFile(path);
        DwgSections sections;
        std::string reason;
        ASSERT_TRUE(ReadDwgPagedSections(file, *DwgReleaseFromMagic(file), sections, reason))
            << reason;
        EXPECT_EQ(sections.codePage, 30);  // all were saved as Windows-1252 drawings
        ASSERT_GE(sections.header.size(), kHeaderSentinel.size());
        EXPECT_TRUE(
            std::equal(kHeaderSentinel.begin(), kHeaderSentinel.end(), sections.header.begin()));
        ASSERT_GE(sections.objects.size(), 4u);
        ASSERT_TRUE(sections.LoadObjects(0, sections.objects.size()))
            << sections.objectPages->Failure();
        EXPECT_EQ(sections.objects[0] | sections.objects[1] << 8, 0x0DCA);
        EXPECT_FALSE(sections.classes.empty());

        const auto offsets = ObjectOffsets(sections.handles);
        EXPECT_GT(offsets.size(), 100u);
        for (int64_t offset : offsets) {
            EXPECT_GE(offset, 4);  // past the leading 0x0DCA
            EXPECT_LT(offset, static_cast<int64_t>(sections.objects.size()));
        }
    }
}

// Repairable damage in an R2007 drawing's coded pages leaves its sections
// as they were.
TEST(DwgPagedDrawings, ErrorCorrectionRepairsAnR2007Drawing) {
    const auto drawings = PagedTestDrawings();
    const auto found = std::find_if(drawings.begin(), drawings.end(), [](const auto& path) {
        const auto release = DwgReleaseFromMagic(ReadWholeFile(path));
        return release == DwgRelease::R2007;
    });
    if (found == drawings.end()) {
        GTEST_SKIP() << "no R2007 drawing under $TRACTVIEW_TESTDATA/cad/dwg";
    }
    const auto clean = ReadWholeFile(*found);
    DwgSections expected;
    std::string reason;
    ASSERT_TRUE(ReadDwgPagedSections(clean, DwgRelease::R2007, expected, reason)) << reason;

    auto damaged = clean;
    // File header (interleaved over three blocks), then the page map right after.
    for (std::size_t at : {0x80u, 0x81u, 0x90u, 0x2F0u, 0x480u, 0x500u}) {
        damaged[at] ^= 0xA5;
    }
    DwgSections repaired;
    ASSERT_TRUE(ReadDwgPagedSections(damaged, DwgRelease::R2007, repaired, reason)) << reason;
    ASSERT_TRUE(expected.LoadObjects(0, expected.objects.size()));
    ASSERT_TRUE(repaired.LoadObjects(0, repaired.objects.size()));
    EXPECT_TRUE(std::ranges::equal(repaired.header, expected.header));
    EXPECT_TRUE(std::ranges::equal(repaired.objects, expected.objects));
}

// The R2004 family writes its file header twice, the copy as the file's
// last bytes: a damaged first copy is read from the second, and only both
// damaged refuse the drawing.
TEST(DwgPagedDrawings, FileHeaderIsReadFromItsCopyWhenDamaged) {
    const auto drawings = PagedTestDrawings();
    const auto found = std::find_if(drawings.begin(), drawings.end(), [](const auto& path) {
        return DwgReleaseFromMagic(ReadWholeFile(path)) == DwgRelease::R2004;
    });
    if (found == drawings.end()) {
        GTEST_SKIP() << "no R2004 drawing under $TRACTVIEW_TESTDATA/cad/dwg";
    }
    const auto clean = ReadWholeFile(*found);
    DwgSections expected;
    std::string reason;
    ASSERT_TRUE(ReadDwgPagedSections(clean, DwgRelease::R2004, expected, reason)) << reason;

    auto damaged = clean;
    damaged[0x80 + 0x54] ^= 0x5A;  // the page map's address
    DwgSections repaired;
    ASSERT_TRUE(ReadDwgPagedSections(damaged, DwgRelease::R2004, repaired, reason)) << reason;
    ASSERT_TRUE(expected.LoadObjects(0, expected.objects.size()));
    ASSERT_TRUE(repaired.LoadObjects(0, repaired.objects.size()));
    EXPECT_TRUE(std::ranges::equal(repaired.header, expected.header));
    EXPECT_TRUE(std::ranges::equal(repaired.objects, expected.objects));

    damaged[damaged.size() - 0x6C + 0x54] ^= 0x5A;
    DwgSections refused;
    EXPECT_FALSE(ReadDwgPagedSections(damaged, DwgRelease::R2004, refused, reason));
    EXPECT_NE(reason.find("file header's checksum"), std::string::npos) << reason;
}

// Cut short or with bytes changed, a drawing reads or is refused with a
// reason; never a crash, a read outside it or an outsized result.
TEST(DwgPagedDrawings, DamagedDrawingsReadOrSayWhy) {
    const auto drawings = PagedTestDrawings();
    if (drawings.empty()) {
        GTEST_SKIP() << "no paged DWG drawings under $TRACTVIEW_TESTDATA/cad/dwg";
    }
    std::mt19937 random(20);
    auto check = [](const std::vector<uint8_t>& file, DwgRelease release) {
        DwgSections sections;
        std::string reason;
        if (ReadDwgPagedSections(file, release, sections, reason)) {
            std::size_t total = sections.objects.size();
            for (const auto& part : sections.wholeSections) {
                total += part.Bytes().size();
            }
            EXPECT_LE(total, 64 * file.size() + (1 << 20));
            // Every object page reads, or says why it does not.
            EXPECT_TRUE(sections.LoadObjects(0, sections.objects.size()) ||
                        !sections.objectPages->Failure().empty());
        } else {
            EXPECT_FALSE(reason.empty());
        }
    };
    for (const auto& path : drawings) {
        SCOPED_TRACE(path.filename().string());
        const auto file = ReadWholeFile(path);
        const DwgRelease release = *DwgReleaseFromMagic(file);
        for (int cut = 1; cut <= 16; ++cut) {
            check(std::vector<uint8_t>(file.begin(), file.begin() + file.size() * cut / 17),
                  release);
        }
        for (int round = 0; round < 8; ++round) {
            auto changed = file;
            for (int i = 0; i < 64; ++i) {
                changed[random() % changed.size()] = static_cast<uint8_t>(random());
            }
            check(changed, release);
        }
    }
}

}  // namespace
}  // namespace draftsrc
