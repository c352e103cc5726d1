#include "plugins/draftsrc/dwg/DwgSectionPages.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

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
    index_.resize(pages.size());
    std::iota(index_.begin(), index_.end(), std::size_t{0});
    std::stable_sort(index_.begin(), index_.end(), [&](std::size_t a, std::size_t b) {
        return pages[a].start < pages[b].start;
    });
    pages_.reserve(pages.size());
    reach_.reserve(pages.size());
    uint64_t reach = 0;
    for (const std::size_t i : index_) {
        const Page& page = pages[i];
        pages_.push_back(page);
        Zero(reach, page.start);  // a gap before the page
        // The page's first bytes until it delivers them, for a window read
        // across from the page before.
        Zero(page.start, page.start + std::min(page.size, kReadWindow));
        reach = std::max(reach, page.start + page.size);
        reach_.push_back(reach);
    }
    Zero(reach, size_);
    states_.assign(pages_.size(), State::kUnread);
    written_.assign(pages_.size(), 0);
    streams_.resize(pages_.size());
}

void DwgSectionPages::Zero(uint64_t from, uint64_t to) {
    to = std::min<uint64_t>(to, size_);
    if (from < to) {
        std::memset(bytes_.get() + from, 0, static_cast<std::size_t>(to - from));
    }
}

bool DwgSectionPages::Deliver(std::size_t i, uint64_t need) {
    const Page& page = pages_[i];
    const auto place = std::span<uint8_t>(bytes_.get() + page.start, page.size);
    std::string reason;
    if (states_[i] == State::kUnread) {
        streams_[i] = open_(index_[i], place, reason);
        states_[i] = streams_[i] != nullptr ? State::kPartly : State::kFailed;
    }
    // Asked for all of it, the page runs to its end, which checks what the
    // page holds past its place.
    if (states_[i] == State::kPartly &&
        streams_[i]->Deliver(need >= page.size ? std::numeric_limits<std::size_t>::max()
                                               : static_cast<std::size_t>(need),
                             reason)) {
        const uint64_t written = std::min<uint64_t>(streams_[i]->Written(), page.size);
        if (streams_[i]->Ended()) {
            Zero(page.start + written, page.start + page.size);
            written_[i] = page.size;
            states_[i] = State::kRead;
            streams_[i].reset();
        } else {
            Zero(page.start + written, page.start + std::min(page.size, written + kReadWindow));
            written_[i] = written;
        }
    } else if (states_[i] == State::kPartly) {
        states_[i] = State::kFailed;
        streams_[i].reset();
    }
    if (states_[i] == State::kFailed && failure_.empty()) {
        failure_ = reason;
    }
    return states_[i] != State::kFailed && written_[i] >= need;
}

bool DwgSectionPages::Load(uint64_t offset, uint64_t size) {
    if (offset >= size_ || size == 0) {
        return true;
    }
    const uint64_t end = offset + std::min<uint64_t>(size, size_ - offset);
    // The pages that start before the end; of those, going back, the ones
    // that reach past the offset (all of them once no earlier page does).
    const auto after = std::partition_point(pages_.begin(), pages_.end(),
                                            [&](const Page& page) { return page.start < end; });
    std::size_t first = static_cast<std::size_t>(after - pages_.begin());
    while (first > 0 && reach_[first - 1] > offset) {
        --first;
    }
    bool holds = true;
    for (std::size_t i = first; i < static_cast<std::size_t>(after - pages_.begin()); ++i) {
        const Page& page = pages_[i];
        if (page.start + page.size <= offset) {
            continue;
        }
        const uint64_t need = std::min(end, page.start + page.size) - page.start;
        if (states_[i] == State::kFailed || written_[i] < need) {
            holds = Deliver(i, need) && holds;
        }
    }
    return holds;
}

}  // namespace draftsrc
