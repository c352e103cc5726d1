#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace draftsrc {

// A paged file's page map: where each page it lists lies in the file, by
// page number, kept as one sorted array.
class DwgPageMap {
  public:
    struct Location {
        uint64_t address = 0;
        uint64_t size = 0;
    };

    void Add(int64_t number, Location location) { entries_.push_back({number, location}); }
    // Sorts the pages for Find; false when the map lists a number twice.
    bool Index() {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.number < b.number; });
        return std::adjacent_find(entries_.begin(), entries_.end(),
                                  [](const Entry& a, const Entry& b) {
                                      return a.number == b.number;
                                  }) == entries_.end();
    }
    // The page's place, or null when the map does not list it.
    const Location* Find(int64_t number) const {
        const auto found = std::lower_bound(
            entries_.begin(), entries_.end(), number,
            [](const Entry& entry, int64_t wanted) { return entry.number < wanted; });
        return found != entries_.end() && found->number == number ? &found->location : nullptr;
    }
    std::size_t Size() const { return entries_.size(); }

  private:
    struct Entry {
        int64_t number = 0;
        Location location;
    };
    std::vector<Entry> entries_;
};

// True when `numbers` (a section's page numbers) holds one number twice.
template <class Number>
bool DwgListsTwice(std::vector<Number> numbers) {
    std::sort(numbers.begin(), numbers.end());
    return std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end();
}

}  // namespace draftsrc
