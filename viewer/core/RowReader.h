// Reading a project database record's fields by name, with the program's
// meaning of null for each kind of column.
#pragma once

#include <string>
#include <string_view>

#include "platform/projectdb/RecordSet.h"

namespace tractview::projectdb {
class Database;
}

namespace tractview::core {

class RowReader {
  public:
    explicit RowReader(const projectdb::RecordSet& records) : records_(records) {}

    bool isNull(std::string_view field) const;
    // Empty for null.
    std::string text(std::string_view field) const;
    long integer(std::string_view field, long whenNull = 0) const;
    double number(std::string_view field, double whenNull = 0) const;
    // Null is no.
    bool yes(std::string_view field) const;

  private:
    const projectdb::RecordSet& records_;
};

// Runs a text, turning the engine's failure into an AppError the messages can show.
projectdb::RecordSet openRecords(projectdb::Database& db, const std::string& sql);

}  // namespace tractview::core
