#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace draftsrc {

// Exact, case-sensitive look-up of table names; the first entry of a name
// wins, as a search of the table in file order would find it.
class DxfNameIndex {
  public:
    // The index of the name, or -1.
    int Find(std::string_view name) const {
        const auto found = map_.find(name);
        return found == map_.end() ? -1 : found->second;
    }
    void Add(std::string_view name, int index) { map_.emplace(name, index); }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> map_;
};

}  // namespace draftsrc
