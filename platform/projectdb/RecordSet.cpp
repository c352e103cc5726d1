/*
 * Keeps a query's field names and all its records in memory and walks them with one cursor,
 * position_. The cursor runs from 0 up to the record count, where eof() turns true. Moves and
 * field reads check the cursor before touching records_ and throw DatabaseError instead of reading
 * past them. Names are matched through sameName, so lookups ignore ASCII case.
 */
#include "platform/projectdb/RecordSet.h"

#include <algorithm>

#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/SqlText.h"

namespace tractview::projectdb {

RecordSet::RecordSet(std::vector<std::string> fieldNames, std::vector<std::vector<Value>> records)
    : fieldNames_(std::move(fieldNames)), records_(std::move(records)) {}

void RecordSet::moveNext() {
    // Stepping from the end is refused, so moveNext never takes position_ past records_.size().
    if (eof()) {
        throw DatabaseError("No current record.");
    }
    ++position_;
}

void RecordSet::moveTo(std::size_t position) {
    // A position equal to the count is accepted and leaves the set at its end: on six records
    // moveTo(6) makes eof() true, while moveTo(7) throws.
    if (position > records_.size()) {
        throw DatabaseError("No record at position " + std::to_string(position));
    }
    position_ = position;
}

bool RecordSet::hasField(std::string_view name) const {
    return std::ranges::any_of(fieldNames_,
                               [&](const std::string& field) { return sameName(field, name); });
}

const Value& RecordSet::field(std::string_view name) const {
    // Linear search in query order; the first name that matches wins, so duplicate names resolve
    // to the leftmost field.
    for (std::size_t i = 0; i < fieldNames_.size(); ++i) {
        if (sameName(fieldNames_[i], name)) {
            return field(i);
        }
    }
    throw DatabaseError("Item not found in this collection: " + std::string(name));
}

const Value& RecordSet::field(std::size_t index) const {
    if (eof()) {
        throw DatabaseError("No current record.");
    }
    // The index is bounded by the number of field names, not by the current row's own size.
    if (index >= fieldNames_.size()) {
        throw DatabaseError("Item not found in this collection: field " + std::to_string(index));
    }
    return records_[position_][index];
}

}  // namespace tractview::projectdb
