// The records of a SELECT text read a batch at a time, for lists too long to
// read whole: the first records are there at once, whatever the table's size.
// The cursor keeps the tables it reads in use, so it must end before one of
// them is unlinked.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/projectdb/Value.h"

namespace tractview::projectdb {

class Statement;

class RecordCursor {
  public:
    explicit RecordCursor(std::unique_ptr<Statement> statement);
    ~RecordCursor();
    RecordCursor(RecordCursor&&) noexcept;
    RecordCursor& operator=(RecordCursor&&) noexcept;

    const std::vector<std::string>& fieldNames() const { return fieldNames_; }
    // True once the last record has been read.
    bool atEnd() const { return atEnd_; }
    // Up to `count` more records, fewer at the end. Throws DatabaseError with
    // the engine's message when reading fails.
    std::vector<std::vector<Value>> fetch(std::size_t count);

  private:
    std::unique_ptr<Statement> statement_;
    std::vector<std::string> fieldNames_;
    bool atEnd_ = false;
};

}  // namespace tractview::projectdb
