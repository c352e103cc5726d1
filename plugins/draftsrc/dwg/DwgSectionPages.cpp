#include "plugins/draftsrc/dwg/DwgSectionPages.h"

#include <algorithm>
#include <new>
#include <numeric>

namespace draftsrc {

DwgSectionPages::DwgSectionPages(std::size_t size, std::vector<Page> pages, PageReader read)
    : bytes_(static_cast<uint8_t*>(std::calloc(std::max<std::size_t>(size, 1), 1))),
      size_(size),
      read_(std::move(read)) {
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
        pages_.push_back(pages[i]);
        reach = std::max(reach, pages[i].start + pages[i].size);
        reach_.push_back(reach);
    }
    states_.assign(pages_.size(), State::kUnread);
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
        if (pages_[i].start + pages_[i].size <= offset) {
            continue;
        }
        if (states_[i] == State::kUnread) {
            std::string reason;
            states_[i] = read_(index_[i], {bytes_.get(), size_}, reason) ? State::kRead
                                                                         : State::kFailed;
            if (states_[i] == State::kFailed && failure_.empty()) {
                failure_ = reason;
            }
        }
        holds = holds && states_[i] == State::kRead;
    }
    return holds;
}

}  // namespace draftsrc
