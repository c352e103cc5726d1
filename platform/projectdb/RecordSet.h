// The records a SELECT text gave, as a snapshot: later changes to the tables
// do not show in it. It is read from the first record forward; positions let
// a list come back to a record it showed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/projectdb/Value.h"

namespace tractview::projectdb {

class RecordSet {
  public:
    RecordSet(std::vector<std::string> fieldNames, std::vector<std::vector<Value>> records);

    // True once moved past the last record; at once for a query without records.
    bool eof() const { return position_ >= records_.size(); }
    // Throws DatabaseError ("No current record.") when already past the end.
    void moveNext();
    void moveFirst() { position_ = 0; }

    std::size_t recordCount() const { return records_.size(); }
    // The current record's position, from 0; equal to recordCount() at the end.
    std::size_t position() const { return position_; }
    // Throws DatabaseError for a position beyond recordCount().
    void moveTo(std::size_t position);

    // Field names as the query gave them, in its order.
    const std::vector<std::string>& fieldNames() const { return fieldNames_; }
    bool hasField(std::string_view name) const;

    // The current record's value of the field named `name`, compared without
    // regard to case; the first of equal names wins. Throws DatabaseError when
    // no field has that name or there is no current record.
    const Value& field(std::string_view name) const;
    const Value& field(std::size_t index) const;

  private:
    std::vector<std::string> fieldNames_;
    std::vector<std::vector<Value>> records_;
    std::size_t position_ = 0;
};

}  // namespace tractview::projectdb
