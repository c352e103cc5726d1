/*
 * Keeps the layer records in a vector in the order they were added and looks them up by name
 * through projectdb::sameName. add rejects a name already present, find returns null and item
 * throws when a name is missing. StripMark and MarkedName add or remove the legend's one-character
 * scale-range mark.
 */
#include "viewer/core/Theme.h"

#include "platform/projectdb/SqlText.h"
#include "viewer/core/AppError.h"

namespace tractview::core {

void ThemeCollection::add(ThemePtr theme) {
    if (find(theme->Name)) {
        throw AppError(err::DuplicateKey,
                       "This key is already associated with an element of this collection");
    }
    themes_.push_back(std::move(theme));
}

ThemePtr ThemeCollection::find(const std::string& name) const {
    for (const auto& theme : themes_) {
        if (projectdb::sameName(theme->Name, name)) {
            return theme;
        }
    }
    return nullptr;
}

ThemePtr ThemeCollection::item(const std::string& name) const {
    if (auto theme = find(name)) {
        return theme;
    }
    throw AppError(err::InvalidCall, "Invalid procedure call or argument");
}

bool ThemeCollection::remove(const std::string& name) {
    // erase_if removes every matching record, and the result is true when the count removed is
    // above zero.
    return std::erase_if(themes_, [&name](const ThemePtr& theme) {
               return projectdb::sameName(theme->Name, name);
           }) > 0;
}

void ThemeCollection::clear() {
    for (const auto& theme : themes_) {
        // The QPointer is null once its window is gone, so only windows that still exist are
        // closed.
        if (theme->Table) {
            theme->Table->close();
        }
    }
    themes_.clear();
}

std::string StripMark(std::string name) {
    // Removes exactly one mark, so "A**" becomes "A*"; an empty name is returned as is.
    if (!name.empty() && name.back() == '*') {
        name.pop_back();
    }
    return name;
}

std::string MarkedName(const Theme& theme) {
    // The values compared are the Theme defaults, tested for exact equality: a MinScaleFactor of
    // 0.01 turns "Roads" into "Roads*".
    const bool ranged = theme.MinScaleFactor != 0.001f || theme.MaxScaleFactor != 1.0f;
    return ranged ? theme.Name + '*' : theme.Name;
}

}  // namespace tractview::core
