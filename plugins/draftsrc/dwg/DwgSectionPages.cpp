#include "plugins/draftsrc/dwg/DwgSectionPages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace draftsrc {

namespace {

// The bytes a bit reader's window may read past the last byte it uses.
constexpr uint64_t kReadWindow = 8;

}  // namespace

DwgSectionPages::DwgSectionPages(std::size_t size, std::vector<Page> pages, PageOpener open)
    : bytes_(static_cast<uint8_t*>(std::malloc(std::max<std::size_t>(size, 1)))),
      size_(size),
      open_(std::move(open)) {
    if (bytes_ == nullptr) {
        throw std::bad_alloc();
    }
    slots_.resize(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        slots_[i].page = pages[i];
        slots_[i].index = i;
    }
    std::stable_sort(slots_.begin(), slots_.end(),
                     [](const Slot& a, const Slot& b) { return a.page.start < b.page.start; });
    uint64_t reach = 0;
    for (Slot& slot : slots_) {
        const Page& page = slot.page;
        Zero(reach, page.start);  // a gap before the page
        // The page's first bytes until it delivers them, for a window read
        // across from the page before.
        Zero(page.start, page.start + std::min(page.size, kReadWindow));
        reach = std::max(reach, page.start + page.size);
        slot.reach = reach;
    }
    Zero(reach, size_);
}

void DwgSectionPages::Zero(uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, size_);
    if (from < to) {
        std::memset(bytes_.get() + from, 0, static_cast<std::size_t>(to - from));
    }
}

bool DwgSectionPages::Deliver(Slot& slot, uint64_t need) {
    const Page& page = slot.page;
    const auto place = std::span<uint8_t>(bytes_.get() + page.start, page.size);
    std::string reason;
    if (slot.state == State::kUnread) {
        slot.stream = open_(slot.index, place, reason);
        slot.state = slot.stream != nullptr ? State::kPartly : State::kFailed;
    }
    // Asked for all of it, the page runs to its end, which checks what the
    // page holds past its place.
    if (slot.state == State::kPartly &&
        slot.stream->Deliver(need >= page.size ? std::numeric_limits<std::size_t>::max()
                                               : static_cast<std::size_t>(need),
                             reason)) {
        const uint64_t written = std::min<uint64_t>(slot.stream->Written(), page.size);
        if (slot.stream->Ended()) {
            Zero(page.start + written, page.start + page.size);
            slot.written = page.size;
            slot.state = State::kRead;
            slot.stream.reset();
        } else {
            Zero(page.start + written, page.start + std::min(page.size, written + kReadWindow));
            slot.written = written;
        }
    } else if (slot.state == State::kPartly) {
        slot.state = State::kFailed;
        slot.stream.reset();
    }
    if (slot.state == State::kFailed && failure_.empty()) {
        failure_ = reason;
    }
    return slot.state != State::kFailed && slot.written >= need;
}

bool DwgSectionPages::Load(uint64_t offset, uint64_t size) {
    if (offset >= size_ || size == 0) {
        return true;
    }
    const uint64_t end = offset + std::min<uint64_t>(size, size_ - offset);
    // The pages that start before the end; of those, going back, the ones
    // that reach past the offset (all of them once no earlier page does).
    const auto after = std::partition_point(
        slots_.begin(), slots_.end(), [&](const Slot& slot) { return slot.page.start < end; });
    auto first = after;
    while (first != slots_.begin() && std::prev(first)->reach > offset) {
        --first;
    }
    bool holds = true;
    for (auto slot = first; slot != after; ++slot) {
        const Page& page = slot->page;
        if (page.start + page.size <= offset) {
            continue;
        }
        const uint64_t need = std::min(end, page.start + page.size) - page.start;
        if (slot->state == State::kFailed || slot->written < need) {
            holds = Deliver(*slot, need) && holds;
        }
    }
    return holds;
}

}  // namespace draftsrc
