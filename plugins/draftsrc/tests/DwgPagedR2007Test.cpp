#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSections.h"
#include "plugins/draftsrc/tests/DwgPagedFixture.h"

namespace draftsrc {
namespace {

using testing::BuildR2007;
using testing::PutU64;
using testing::R2007Drawing;
using testing::SmallR2007Drawing;

TEST(DwgPagedR2007, AssemblesTheSectionsOfADrawingWrittenAsTheFormatLaysItOut) {
    const R2007Drawing drawing = SmallR2007Drawing();
    const auto file = BuildR2007(drawing);  // object pages are read from it later
    DwgSections sections;
    std::string reason;
    ASSERT_TRUE(ReadDwgPagedSections(file, DwgRelease::R2007, sections, reason)) << reason;
    EXPECT_EQ(sections.maintenanceVersion, 0x19);
    EXPECT_TRUE(std::ranges::equal(sections.header, drawing.sections[0].second));
    EXPECT_TRUE(std::ranges::equal(sections.classes, drawing.sections[1].second));
    EXPECT_TRUE(std::ranges::equal(sections.handles, drawing.sections[2].second));
    ASSERT_TRUE(sections.LoadObjects(0, sections.objects.size()));
    EXPECT_TRUE(std::ranges::equal(sections.objects, drawing.sections[3].second));
}

// The first section's record in the section map: 0x40 bytes, its name
// ("AcDb:Header" in UTF-16 with its end mark), then its page record.
constexpr std::size_t kFirstPage = 0x40 + 24;

std::function<void(std::vector<uint8_t>&)> SetU64(std::size_t at, uint64_t value) {
    return [=](std::vector<uint8_t>& bytes) { PutU64(bytes, at, value); };
}

// Values no drawing holds, each behind codes and CRCs that hold, must be
// refused with a reason and without a large allocation or a read outside
// the file.
TEST(DwgPagedR2007, RefusesHostileValuesBehindValidChecksums) {
    constexpr uint64_t kHuge = uint64_t{1} << 40;
    struct Case {
        const char* what;
        std::function<void(R2007Drawing&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"page map far past the file",
         [](R2007Drawing& d) { d.editFileHeader = SetU64(0x38, kHuge); }, "page map's sizes"},
        {"page map of a terabyte", [](R2007Drawing& d) { d.editFileHeader = SetU64(0x58, kHuge); },
         "page map's sizes"},
        {"page map repeated without end",
         [](R2007Drawing& d) { d.editFileHeader = SetU64(0x18, kHuge); }, "repeat count"},
        {"section map id not in the page map",
         [](R2007Drawing& d) { d.editFileHeader = SetU64(0xC0, 99); }, "not in the page map"},
        {"a page listed twice", [](R2007Drawing& d) { d.editPageMap = SetU64(0x18, 1); }, "twice"},
        {"a page larger than the file",
         [](R2007Drawing& d) { d.editPageMap = SetU64(0x10, kHuge); }, "larger than the file"},
        {"a section of a terabyte", [](R2007Drawing& d) { d.editSectionMap = SetU64(0x00, kHuge); },
         "more data"},
        {"a page count beyond the map",
         [](R2007Drawing& d) { d.editSectionMap = SetU64(0x38, kHuge); }, "more pages"},
        {"a name beyond the map", [](R2007Drawing& d) { d.editSectionMap = SetU64(0x20, kHuge); },
         "section name"},
        {"an encrypted section", [](R2007Drawing& d) { d.editSectionMap = SetU64(0x10, 1); },
         "encrypted"},
        {"an unknown encoding", [](R2007Drawing& d) { d.editSectionMap = SetU64(0x30, 3); },
         "encoding"},
        {"a wrong hash code", [](R2007Drawing& d) { d.editSectionMap = SetU64(0x18, 0x1234); },
         "hash code"},
        {"a page past its section",
         [](R2007Drawing& d) { d.editSectionMap = SetU64(kFirstPage, kHuge); },
         "sizes do not hold"},
        {"a page of a gigabyte",
         [](R2007Drawing& d) { d.editSectionMap = SetU64(kFirstPage + 0x18, uint64_t{1} << 30); },
         "sizes do not hold"},
        {"a page id the page map lacks",
         [](R2007Drawing& d) { d.editSectionMap = SetU64(kFirstPage + 0x10, 77); },
         "does not list"},
        {"a page smaller than its data says",
         [](R2007Drawing& d) { d.editSectionMap = SetU64(kFirstPage + 0x20, 8); }, "checksum"},
        {"one page twice in a section",
         [](R2007Drawing& d) {
             d.editSectionMap = [](std::vector<uint8_t>& map) {
                 PutU64(map, 0x38, 2);
                 const auto record = map.begin() + kFirstPage;
                 map.insert(record + 56, record, record + 56);
             };
         },
         "lists a page twice"},
        {"a section missing", [](R2007Drawing& d) { d.sections[3].first = "AcDb:Elsewhere"; },
         "no AcDb:AcDbObjects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        R2007Drawing drawing = SmallR2007Drawing();
        c.change(drawing);
        DwgSections sections;
        std::string reason;
        EXPECT_FALSE(
            ReadDwgPagedSections(BuildR2007(drawing), DwgRelease::R2007, sections, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace draftsrc
