/*
 * Keeps strings once each, in the order first added: seen_ answers whether a string was added and
 * order_ keeps the sequence; add returns false for repeats.
 */
#include "viewer/mapcomponent/UniqueStrings.h"

namespace mapcomponent {

bool UniqueStrings::add(const QString& text) {
    if (seen_.contains(text)) {
        return false;
    }
    seen_.insert(text);
    order_.append(text);
    return true;
}

void UniqueStrings::clear() {
    order_.clear();
    seen_.clear();
}

}  // namespace mapcomponent
