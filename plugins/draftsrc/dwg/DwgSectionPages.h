#pragma once

#include <cstdint>
#include <functional>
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
        std::function<bool(std::size_t index, std::vector<uint8_t>& section, std::string& reason)>;

    DwgSectionPages() = default;
    // `pages` must each lie inside `size`.
    DwgSectionPages(std::size_t size, std::vector<Page> pages, PageReader read);

    std::span<const uint8_t> Bytes() const { return bytes_; }
    // Reads every page not read yet that holds part of `size` bytes from
    // `offset` (cut at the section's end). False when one of those pages
    // does not hold, now or at an earlier read; Failure() then says why.
    bool Load(uint64_t offset, uint64_t size);
    bool LoadAll() { return Load(0, bytes_.size()); }
    // The reason of the first page that did not hold; empty while all did.
    const std::string& Failure() const { return failure_; }
    // The section's bytes, once loaded, for a section read whole.
    std::vector<uint8_t> TakeBytes() && { return std::move(bytes_); }

  private:
    enum class State : uint8_t { kUnread, kRead, kFailed };

    std::vector<uint8_t> bytes_;
    std::vector<Page> pages_;        // by start
    std::vector<std::size_t> index_;  // the reader's index of each page of pages_
    std::vector<uint64_t> reach_;    // the furthest end of pages_[0..i]
    std::vector<State> states_;
    PageReader read_;
    std::string failure_;
};

}  // namespace draftsrc
