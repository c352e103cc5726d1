#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/draftsrc/dwg/DwgSectionPages.h"

namespace draftsrc {
namespace {

// A page that writes `fill` into its place ten bytes a step (as a
// decompressor stops after whole instructions), ending after `holds` bytes;
// it fails instead of ending when `failsAtEnd`.
class SteppedPage final : public DwgSectionPages::PageStream {
  public:
    SteppedPage(std::span<uint8_t> place, uint8_t fill, std::size_t holds, bool failsAtEnd)
        : place_(place), fill_(fill), holds_(holds), failsAtEnd_(failsAtEnd) {}

    bool Deliver(std::size_t upTo, std::string& reason) override {
        while (written_ < upTo && written_ < holds_) {
            const std::size_t step = std::min<std::size_t>(10, holds_ - written_);
            std::fill_n(place_.begin() + static_cast<std::ptrdiff_t>(written_), step, fill_);
            written_ += step;
        }
        if (Ended() && failsAtEnd_) {
            reason = "the page's data checksum does not hold";
            return false;
        }
        return true;
    }
    std::size_t Written() const override { return written_; }
    bool Ended() const override { return written_ == holds_; }

  private:
    std::span<uint8_t> place_;
    uint8_t fill_;
    std::size_t holds_;
    bool failsAtEnd_;
    std::size_t written_ = 0;
};

// A section of 100 bytes in pages of 30, 30, 30 and 10, listed out of
// order; page p fills its place with p + 1 and counts its opens. Page 2
// (bytes 60 to 89) does not hold when `damaged`; page 3 holds only 6 of
// its 10 bytes.
struct CountedSection {
    std::vector<int> opens = std::vector<int>(4, 0);
    DwgSectionPages pages;

    explicit CountedSection(bool damaged = false)
        : pages(
              100, {{30, 30}, {0, 30}, {60, 30}, {90, 10}},
              [this, damaged](std::size_t index, std::span<uint8_t> place,
                              std::string& reason) -> std::unique_ptr<DwgSectionPages::PageStream> {
                  ++opens[index];
                  if (damaged && index == 2) {
                      reason = "page 2 does not hold";
                      return nullptr;
                  }
                  return std::make_unique<SteppedPage>(place, static_cast<uint8_t>(index + 1),
                                                       index == 3 ? 6 : place.size(), false);
              }) {}
};

// Only the pages a read reaches are opened, each once however often it is
// reached, and written only as far as reads reach.
TEST(DwgSectionPages, DeliversWhatAReadReachesOnce) {
    static constexpr uint64_t kStarts[] = {30, 0, 60, 90};
    struct Case {
        const char* what;
        uint64_t offset;
        uint64_t size;
        std::vector<int> opens;  // of the pages in their listed order
        // Bytes of each page from its start that must hold.
        std::vector<uint64_t> held;
    };
    const Case cases[] = {
        {"inside one page", 35, 10, {1, 0, 0, 0}, {15, 0, 0, 0}},
        {"across a page boundary", 25, 10, {1, 1, 0, 0}, {5, 30, 0, 0}},
        {"the first byte of a page", 60, 1, {0, 0, 1, 0}, {0, 0, 1, 0}},
        {"the last byte of a page", 29, 1, {0, 1, 0, 0}, {0, 30, 0, 0}},
        {"past the section's end, cut at it", 95, 1000, {0, 0, 0, 1}, {0, 0, 0, 10}},
        {"nothing", 40, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"from past the end", 100, 10, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"the whole section", 0, 100, {1, 1, 1, 1}, {30, 30, 30, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountedSection section;
        EXPECT_TRUE(section.pages.Load(c.offset, c.size));
        EXPECT_TRUE(section.pages.Load(c.offset, c.size));  // read again: from the buffer
        EXPECT_EQ(section.opens, c.opens);
        for (std::size_t page = 0; page < 4; ++page) {
            for (uint64_t at = 0; at < c.held[page]; ++at) {
                // Page 3 fills 6 bytes; the rest of its place reads as zeros.
                const uint8_t expected = page == 3 && at >= 6 ? 0 : static_cast<uint8_t>(page + 1);
                ASSERT_EQ(section.pages.Bytes()[kStarts[page] + at], expected)
                    << "page " << page << " byte " << at;
            }
        }
    }
}

// A later read further into a page goes on where the last one stopped.
TEST(DwgSectionPages, GoesOnWhereThePageStopped) {
    CountedSection section;
    ASSERT_TRUE(section.pages.Load(0, 5));
    EXPECT_EQ(section.pages.Bytes()[9], 2);
    ASSERT_TRUE(section.pages.Load(12, 8));
    EXPECT_EQ(section.pages.Bytes()[19], 2);
    ASSERT_TRUE(section.pages.Load(29, 1));
    EXPECT_EQ(section.opens, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_TRUE(std::all_of(section.pages.Bytes().begin(), section.pages.Bytes().begin() + 30,
                            [](uint8_t b) { return b == 2; }));
}

// A page that does not hold fails every read that reaches it, opened once,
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
    EXPECT_EQ(section.opens, (std::vector<int>{1, 1, 1, 1}));
}

// A page whose check at its end fails (the data checksum of a page read
// whole) holds for the reads before its end and fails from then on.
TEST(DwgSectionPages, APageFailingAtItsEndFailsFromThere) {
    DwgSectionPages pages(40, {{0, 40}}, [](std::size_t, std::span<uint8_t> place, std::string&) {
        return std::make_unique<SteppedPage>(place, 7, place.size(), true);
    });
    EXPECT_TRUE(pages.Load(0, 20));
    EXPECT_TRUE(pages.Failure().empty());
    EXPECT_FALSE(pages.Load(30, 10));
    EXPECT_EQ(pages.Failure(), "the page's data checksum does not hold");
    EXPECT_FALSE(pages.Load(0, 1));
}

}  // namespace
}  // namespace draftsrc
