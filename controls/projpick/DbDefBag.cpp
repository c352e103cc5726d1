/*
 * Keeps DbDef entries in insertion order, each held by a unique_ptr so that references and
 * pointers to it survive growth of the vector. A key index points into those entries for
 * definitions with a non-empty key. Add, Remove and clear change both together, so every indexed
 * pointer refers to an entry still held.
 */
#include "controls/projpick/DbDefBag.h"

#include <algorithm>

namespace tractview::projpick {

DbDef& DbDefBag::Add(std::string name, std::string description, std::string path,
                     std::string keyText) {
    // An empty key never counts as taken, so any number of unkeyed definitions can be added. A
    // non-empty duplicate throws before anything changes.
    if (containsKey(keyText)) {
        throw DuplicateKey("a definition is already filed under '" + keyText + "'");
    }
    auto def = std::make_unique<DbDef>(
        DbDef{std::move(name), std::move(description), std::move(path), std::move(keyText)});
    // The reference is taken before the move; the object on the heap stays where it is, so the
    // reference stays valid.
    DbDef& added = *def;
    defs_.push_back(std::move(def));
    if (!added.key.empty()) {
        byKey_.emplace(added.key, &added);
    }
    return added;
}

// at() throws std::out_of_range for an index past the end.
DbDef& DbDefBag::Item(size_t index) const {
    return *defs_.at(index);
}

// Empty keys are never indexed, so asking for one throws like any unknown key.
DbDef& DbDefBag::Item(std::string_view keyText) const {
    auto found = byKey_.find(keyText);
    if (found == byKey_.end()) {
        throw std::out_of_range("no definition is filed under '" + std::string(keyText) + "'");
    }
    return *found->second;
}

void DbDefBag::Remove(size_t index) {
    // The key is erased while def still refers to a live entry; the entry itself is destroyed only
    // by the erase after it.
    const DbDef& def = *defs_.at(index);
    if (!def.key.empty()) {
        byKey_.erase(def.key);
    }
    defs_.erase(defs_.begin() + static_cast<std::ptrdiff_t>(index));
}

void DbDefBag::Remove(std::string_view keyText) {
    // Item throws for an unknown key. A found entry is always in defs_, so the dereference of
    // indexOf's answer holds.
    Remove(*indexOf(&Item(keyText)));
}

void DbDefBag::clear() {
    byKey_.clear();
    defs_.clear();
}

// Names are not checked for uniqueness: the last match in insertion order wins, and nullptr means
// none matched.
DbDef* DbDefBag::GetDefByName(std::string_view name) const {
    DbDef* last = nullptr;
    for (const auto& def : defs_) {
        if (def->dbName == name) {
            last = def.get();
        }
    }
    return last;
}

bool DbDefBag::containsKey(std::string_view keyText) const {
    return !keyText.empty() && byKey_.contains(keyText);
}

std::optional<size_t> DbDefBag::indexOf(const DbDef* def) const {
    // Matches by pointer identity, not by contents.
    auto found = std::ranges::find_if(defs_, [def](const auto& held) { return held.get() == def; });
    if (found == defs_.end()) {
        return std::nullopt;
    }
    return static_cast<size_t>(found - defs_.begin());
}

}  // namespace tractview::projpick
