/*
 * Stores tracts in a vector in the order they were added and finds them by name through
 * projectdb::sameName. add refuses a name that find already locates.
 */
#include "viewer/core/Tract.h"

#include "platform/projectdb/SqlText.h"
#include "viewer/core/AppError.h"

namespace tractview::core {

void TractCollection::add(tract found) {
    if (find(found.Name)) {
        throw AppError(err::DuplicateKey,
                       "This key is already associated with an element of this collection");
    }
    tracts_.push_back(std::move(found));
}

const tract* TractCollection::find(const std::string& name) const {
    for (const tract& t : tracts_) {
        if (projectdb::sameName(t.Name, name)) {
            // The pointer points into the vector, so a later add can invalidate it.
            return &t;
        }
    }
    return nullptr;
}

}  // namespace tractview::core
