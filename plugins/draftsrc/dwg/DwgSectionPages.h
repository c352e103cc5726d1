#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace draftsrc {

// A section of a paged file whose pages are checked and decompressed the
// first time a read reaches them, each into its place in a buffer of the
// section's size. Bytes no page has delivered yet, and pages the file
// leaves out, read as zeros. A drawing's object data is read this way: a
// drawing uses few of its objects' pages when most of its objects are ones
// the reader does not convert.
class DwgSectionPages {
  public:
    // Where a page's data goes in the section.
    struct Page {
        uint64_t start = 0;
        uint64_t size = 0;
    };
    // Reads page `index` into its place in `section`, writing nowhere else;
    // false with the reason when the page does not hold.
    using PageReader =
        std::function<bool(std::size_t index, std::span<uint8_t> section, std::string& reason)>;

    DwgSectionPages() = default;
    // `pages` must each lie inside `size`.
    DwgSectionPages(std::size_t size, std::vector<Page> pages, PageReader read);

    std::span<const uint8_t> Bytes() const { return {bytes_.get(), size_}; }
    // Reads every page not read yet that holds part of `size` bytes from
    // `offset` (cut at the section's end). False when one of those pages
    // does not hold, now or at an earlier read; Failure() then says why.
    bool Load(uint64_t offset, uint64_t size);
    bool LoadAll() { return Load(0, size_); }
    // The reason of the first page that did not hold; empty while all did.
    const std::string& Failure() const { return failure_; }
    // A copy of the section's bytes, for a section read whole.
    std::vector<uint8_t> CopyBytes() const { return {Bytes().begin(), Bytes().end()}; }

  private:
    enum class State : uint8_t { kUnread, kRead, kFailed };
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };

    // Zeroed by the allocator, which leaves a large buffer to the system's
    // zero pages: the memory of pages never read is never touched.
    std::unique_ptr<uint8_t[], Free> bytes_;
    std::size_t size_ = 0;
    std::vector<Page> pages_;        // by start
    std::vector<std::size_t> index_;  // the reader's index of each page of pages_
    std::vector<uint64_t> reach_;    // the furthest end of pages_[0..i]
    std::vector<State> states_;
    PageReader read_;
    std::string failure_;
};

}  // namespace draftsrc
