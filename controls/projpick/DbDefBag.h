// The ordered collection of database definitions, filed by name.
#pragma once

#include "controls/projpick/DbDef.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tractview::projpick {

// Add was given a key that another definition is filed under.
class DuplicateKey : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

class DbDefBag {
  public:
    // Appends a definition filed under `keyText`, or under no key when it is
    // empty. Throws DuplicateKey when the key is taken. A definition keeps its
    // address until it is removed.
    DbDef& Add(std::string name, std::string description, std::string path, std::string keyText);

    // Indexes count from 0. Both throw std::out_of_range for what is not there.
    DbDef& Item(size_t index) const;
    DbDef& Item(std::string_view keyText) const;
    size_t Count() const { return defs_.size(); }
    void Remove(size_t index);
    void Remove(std::string_view keyText);
    void clear();

    // The last definition whose name equals `name` exactly, or none.
    DbDef* GetDefByName(std::string_view name) const;
    bool containsKey(std::string_view keyText) const;
    std::optional<size_t> indexOf(const DbDef* def) const;

    // Enumeration in collection order.
    class const_iterator {
      public:
        using Inner = std::vector<std::unique_ptr<DbDef>>::const_iterator;
        explicit const_iterator(Inner inner) : inner_(inner) {}
        const DbDef& operator*() const { return **inner_; }
        const DbDef* operator->() const { return inner_->get(); }
        const_iterator& operator++() {
            ++inner_;
            return *this;
        }
        bool operator==(const const_iterator&) const = default;

      private:
        Inner inner_;
    };
    const_iterator begin() const { return const_iterator(defs_.begin()); }
    const_iterator end() const { return const_iterator(defs_.end()); }

  private:
    std::vector<std::unique_ptr<DbDef>> defs_;
    std::map<std::string, DbDef*, std::less<>> byKey_;
};

}  // namespace tractview::projpick
