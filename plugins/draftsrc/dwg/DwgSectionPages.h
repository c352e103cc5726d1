#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace draftsrc {

// A section of a paged file whose pages are checked the first time a read
// reaches them and decompressed, each into its place in a buffer of the
// section's size, only as far as reads reach. Pages the file leaves out,
// and what a page does not fill, read as zeros. A drawing's object data is
// read this way: a drawing uses few of its objects, and those it uses lie
// mostly at the start of the section.
class DwgSectionPages {
  public:
    // Where a page's data goes in the section.
    struct Page {
        uint64_t start = 0;
        uint64_t size = 0;
    };
    // A page being delivered into its place a part at a time.
    class PageStream {
      public:
        virtual ~PageStream() = default;
        // Writes the page's bytes from where the last call stopped until at
        // least `upTo` of them (from the page's start) are written or the
        // page ends; false with the reason when they do not hold.
        virtual bool Deliver(std::size_t upTo, std::string& reason) = 0;
        // The bytes written from the page's start.
        virtual std::size_t Written() const = 0;
        // True once the page has delivered all it holds.
        virtual bool Ended() const = 0;
    };
    // A page stored as it is, copied whole into its place when opened.
    class CopiedPage final : public PageStream {
      public:
        explicit CopiedPage(std::size_t size) : size_(size) {}
        bool Deliver(std::size_t, std::string&) override { return true; }
        std::size_t Written() const override { return size_; }
        bool Ended() const override { return true; }

      private:
        std::size_t size_;
    };
    // Checks page `index` and opens it to be delivered into `place`, its
    // bytes in the section; null with the reason when the page does not
    // hold.
    using PageOpener = std::function<std::unique_ptr<PageStream>(
        std::size_t index, std::span<uint8_t> place, std::string& reason)>;

    DwgSectionPages() = default;
    // `pages` must each lie inside `size`.
    DwgSectionPages(std::size_t size, std::vector<Page> pages, PageOpener open);

    // The section's bytes; only those a Load said hold may be read.
    std::span<const uint8_t> Bytes() const { return {bytes_.get(), size_}; }
    // Makes `size` bytes from `offset` (cut at the section's end) hold: the
    // pages they lie in are opened and decompressed as far as they reach.
    // False when one of those pages does not hold, now or at an earlier
    // read; Failure() then says why.
    bool Load(uint64_t offset, uint64_t size);
    bool LoadAll() { return Load(0, size_); }
    // The reason of the first page that did not hold; empty while all did.
    const std::string& Failure() const { return failure_; }

  private:
    enum class State : uint8_t { kUnread, kPartly, kRead, kFailed };
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };

    // One page of the section and how far it has been delivered.
    struct Slot {
        Page page;
        std::size_t index = 0;  // the opener's index of the page
        uint64_t reach = 0;     // the furthest end of this page and those before it
        uint64_t written = 0;   // bytes the page holds from its start
        State state = State::kUnread;
        std::unique_ptr<PageStream> stream;  // while the page is partly delivered
    };

    // Makes the first `need` bytes of the slot's page hold, or all of them.
    bool Deliver(Slot& slot, uint64_t need);
    void Zero(uint64_t from, uint64_t to);

    // Not cleared first: a drawing's object section is large, and most of
    // it is never read. The gaps no page covers are cleared at once; each
    // page clears what it does not fill when it ends.
    std::unique_ptr<uint8_t[], Free> bytes_;
    std::size_t size_ = 0;
    std::vector<Slot> slots_;  // by page start
    PageOpener open_;
    std::string failure_;
};

}  // namespace draftsrc
