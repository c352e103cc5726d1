#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSectionPages.h"

namespace draftsrc {
namespace {

// A section of 100 bytes in pages of 30, 30, 30 and 10, listed out of
// order; page p fills its place with p + 1 and counts its reads. Page 2
// (bytes 60 to 89) does not hold when `damaged`.
struct CountedSection {
    std::vector<int> reads = std::vector<int>(4, 0);
    DwgSectionPages pages;

    explicit CountedSection(bool damaged = false)
        : pages(100, {{30, 30}, {0, 30}, {60, 30}, {90, 10}},
                [this, damaged](std::size_t index, std::span<uint8_t> bytes,
                                std::string& reason) {
                    static constexpr uint64_t kStarts[] = {30, 0, 60, 90};
                    static constexpr uint64_t kSizes[] = {30, 30, 30, 10};
                    ++reads[index];
                    if (damaged && index == 2) {
                        reason = "page 2 does not hold";
                        return false;
                    }
                    std::fill_n(bytes.begin() + kStarts[index], kSizes[index],
                                static_cast<uint8_t>(index + 1));
                    return true;
                }) {}
};

// Only the pages a read reaches are read, each once however often it is
// reached; the others stay zero.
TEST(DwgSectionPages, ReadsThePagesAReadReachesOnce) {
    struct Case {
        const char* what;
        uint64_t offset;
        uint64_t size;
        std::vector<int> reads;  // of the pages in their listed order
    };
    const Case cases[] = {
        {"inside one page", 35, 10, {1, 0, 0, 0}},
        {"across a page boundary", 25, 10, {1, 1, 0, 0}},
        {"the first byte of a page", 60, 1, {0, 0, 1, 0}},
        {"the last byte of a page", 29, 1, {0, 1, 0, 0}},
        {"past the section's end, cut at it", 95, 1000, {0, 0, 0, 1}},
        {"nothing", 40, 0, {0, 0, 0, 0}},
        {"from past the end", 100, 10, {0, 0, 0, 0}},
        {"the whole section", 0, 100, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedSection section;
        EXPECT_TRUE(section.pages.Load(c.offset, c.size));
        EXPECT_TRUE(section.pages.Load(c.offset, c.size));  // read again: from the cache
        EXPECT_EQ(section.reads, c.reads);
        for (std::size_t page = 0; page < 4; ++page) {
            static constexpr uint64_t kStarts[] = {30, 0, 60, 90};
            const uint8_t expected = c.reads[page] != 0 ? static_cast<uint8_t>(page + 1) : 0;
            EXPECT_EQ(section.pages.Bytes()[kStarts[page]], expected) << "page " << page;
        }
    }
}

// A page that does not hold fails every read that reaches it, read once,
// with its reason; reads of the other pages go on.
TEST(DwgSectionPages, APageThatDoesNotHoldFailsTheReadsThatReachIt) {
    CountedSection section(true);
    EXPECT_TRUE(section.pages.Load(0, 60));
    EXPECT_TRUE(section.pages.Failure().empty());
    EXPECT_FALSE(section.pages.Load(55, 10));
    EXPECT_FALSE(section.pages.Load(70, 1));
    EXPECT_EQ(section.pages.Failure(), "page 2 does not hold");
    EXPECT_TRUE(section.pages.Load(90, 10));
    EXPECT_FALSE(section.pages.LoadAll());
    EXPECT_EQ(section.reads, (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace draftsrc
