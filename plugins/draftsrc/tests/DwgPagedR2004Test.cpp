#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/tests/DwgPagedFixture.h"

namespace draftsrc {
namespace {

using testing::BuildR2004;
using testing::PutU32;
using testing::PutU64;
using testing::R2004Drawing;
using testing::SmallR2004Drawing;

std::vector<uint8_t> SectionBytes(std::span<const uint8_t> span) {
    return {span.begin(), span.end()};
}

TEST(DwgPagedR2004, AssemblesTheSectionsOfADrawingWrittenAsTheFormatLaysItOut) {
    const R2004Drawing drawing = SmallR2004Drawing();
    const auto file = BuildR2004(drawing);
    DwgSections sections;
    std::string reason;
    ASSERT_TRUE(ReadDwgPagedSections(file, DwgRelease::R2004, sections, reason)) << reason;
    EXPECT_EQ(sections.maintenanceVersion, 0x19);
    EXPECT_EQ(sections.codePage, 30);
    EXPECT_EQ(SectionBytes(sections.header), drawing.sections[0].second);
    EXPECT_EQ(SectionBytes(sections.classes), drawing.sections[1].second);
    EXPECT_EQ(SectionBytes(sections.handles), drawing.sections[2].second);
    // The object data is read as it is asked for.
    ASSERT_TRUE(sections.LoadObjects(0, sections.objects.size()));
    EXPECT_EQ(SectionBytes(sections.objects), drawing.sections[3].second);

    // Moving the result keeps its spans on the assembled bytes.
    DwgSections moved = std::move(sections);
    EXPECT_EQ(SectionBytes(moved.objects), drawing.sections[3].second);
}

// Offsets into the uncompressed section map: its header, then each section's
// 0x60-byte description followed by its one 16-byte page reference.
constexpr std::size_t kFirstSection = 0x14;
constexpr std::size_t kSectionStride = 0x70;

std::function<void(std::vector<uint8_t>&)> SetU32(std::size_t at, uint32_t value) {
    return [=](std::vector<uint8_t>& bytes) { PutU32(bytes, at, value); };
}
std::function<void(std::vector<uint8_t>&)> SetU64(std::size_t at, uint64_t value) {
    return [=](std::vector<uint8_t>& bytes) { PutU64(bytes, at, value); };
}

// Values no drawing holds, each behind checks that hold, must be refused
// with a reason and without a large allocation or a read outside the file.
TEST(DwgPagedR2004, RefusesHostileValuesBehindValidChecksums) {
    struct Case {
        const char* what;
        std::function<void(R2004Drawing&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"page map far past the file",
         [](R2004Drawing& d) { d.editFileHeader = SetU64(0x54, 0x7FFF'FFFF'0000); },
         "outside the file"},
        {"section map id not in the page map",
         [](R2004Drawing& d) { d.editFileHeader = SetU32(0x5C, 999); },
         "not in the section page map"},
        {"a page listed twice", [](R2004Drawing& d) { d.editPageMap = SetU32(8, 1); }, "twice"},
        {"a page size that moves the later pages past the file",
         [](R2004Drawing& d) { d.editPageMap = SetU32(4, 0xFFFF'FF00); }, "outside"},
        {"a section count beyond the map",
         [](R2004Drawing& d) { d.editSectionMap = SetU32(0, 0x0FFF'FFFF); }, "more sections"},
        {"a page count beyond the map",
         [](R2004Drawing& d) { d.editSectionMap = SetU32(kFirstSection + 8, 0xFFFF'FFFF); },
         "more pages"},
        {"a section of a terabyte",
         [](R2004Drawing& d) { d.editSectionMap = SetU64(kFirstSection, uint64_t{1} << 40); },
         "more data"},
        {"a page size of zero",
         [](R2004Drawing& d) { d.editSectionMap = SetU32(kFirstSection + 12, 0); }, "page size"},
        {"a page size of 4 GiB",
         [](R2004Drawing& d) { d.editSectionMap = SetU32(kFirstSection + 12, 0xFFFF'FFFF); },
         "page size"},
        {"an encrypted section",
         [](R2004Drawing& d) { d.editSectionMap = SetU32(kFirstSection + 28, 1); }, "encrypted"},
        {"one page twice in a section",
         [](R2004Drawing& d) {
             d.editSectionMap = [](std::vector<uint8_t>& map) {
                 const std::size_t last = kFirstSection + 3 * kSectionStride;  // the last section
                 PutU32(map, last + 8, 2);
                 map.insert(map.end(), map.end() - 16, map.end());
             };
         },
         "lists a page twice"},
        {"a page number the page map lacks",
         [](R2004Drawing& d) { d.editSectionMap = SetU32(kFirstSection + 0x60, 77); },
         "does not list"},
        {"a page starting past its section",
         [](R2004Drawing& d) {
             d.editSectionMap = SetU64(kFirstSection + 0x68, 0x10'0000);
             d.editPageHeader = SetU64(0x10, 0x10'0000);
         },
         "past the section"},
        {"a compressed size past its page",
         [](R2004Drawing& d) {
             d.editSectionMap = SetU32(kFirstSection + 0x64, 0x7FFF'0000);
             d.editPageHeader = SetU32(0x08, 0x7FFF'0000);
         },
         "runs past its page"},
        {"a page header that disagrees with the map",
         [](R2004Drawing& d) { d.editPageHeader = SetU32(0x08, 3); }, "disagrees"},
        {"a page of another section", [](R2004Drawing& d) { d.editPageHeader = SetU32(0x04, 42); },
         "does not hold"},
        {"a section missing", [](R2004Drawing& d) { d.sections[2].first = "AcDb:Elsewhere"; },
         "no AcDb:Handles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R2004Drawing drawing = SmallR2004Drawing();
        c.change(drawing);
        DwgSections sections;
        std::string reason;
        EXPECT_FALSE(
            ReadDwgPagedSections(BuildR2004(drawing), DwgRelease::R2004, sections, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

// A flipped byte anywhere in a structure is caught by its checksum.
TEST(DwgPagedR2004, NamesTheChecksumThatDoesNotHold) {
    const auto clean = BuildR2004(SmallR2004Drawing());
    struct Case {
        const char* what;
        std::size_t at;
        const char* reason;
    };
    const Case cases[] = {
        {"file header", 0x80 + 0x30, "file header's checksum"},
        {"a data page", 0x100 + 0x20 + 10, "checksum does not hold"},
        // The page map is the last page: 0x60 bytes, its entries from 0x16 on.
        {"the page map", clean.size() - 0x60 + 0x20, "checksum does not hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = clean;
        file[c.at] ^= 0x01;
        DwgSections sections;
        std::string reason;
        EXPECT_FALSE(ReadDwgPagedSections(file, DwgRelease::R2004, sections, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(DwgPagedR2004, RefusesFilesTooShortForTheirHeader) {
    for (std::size_t size : {0, 6, 0x20, 0xFF}) {
        SCOPED_TRACE(size);
        auto file = BuildR2004(SmallR2004Drawing());
        file.resize(size);
        DwgSections sections;
        std::string reason;
        EXPECT_FALSE(ReadDwgPagedSections(file, DwgRelease::R2004, sections, reason));
        EXPECT_NE(reason.find("shorter than its header"), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace draftsrc
