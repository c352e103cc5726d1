// One prepared SQL statement of a connection, stepped record by record.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/Value.h"

namespace tractview::projectdb {

class Statement {
  public:
    Statement(sqlite3* connection, const std::string& sql) {
        const char* tail = nullptr;
        // Passing the size bounds the parse; tail is set to the first character after the first
        // statement.
        if (sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &statement_,
                               &tail) != SQLITE_OK) {
            throw DatabaseError(sqlite3_errmsg(connection));
        }
        // SQLite reports success with no statement when the text holds only whitespace or
        // comments, so that case is caught here.
        if (statement_ == nullptr) {
            throw DatabaseError("The SQL text is empty");
        }
        // Only semicolons and whitespace may follow the first statement. "Select * From MapInfo;
        // DROP TABLE MapInfo" therefore throws before anything runs. The statement is finalized
        // here because a constructor that throws does not run the destructor.
        for (; tail != nullptr && *tail != '\0'; ++tail) {
            if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n') {
                sqlite3_finalize(statement_);
                throw DatabaseError("Only one SQL statement can be run at a time");
            }
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    // Copies are deleted so exactly one object finalizes the handle.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }

    // Steps once; true for a row, false at the end.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            return false;
        }
        // Any other result code throws with the connection's message, which is reached through
        // sqlite3_db_handle because only the statement is held.
        throw DatabaseError(sqlite3_errmsg(sqlite3_db_handle(statement_)));
    }

    std::vector<std::string> columnNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
            const char* name = sqlite3_column_name(statement_, i);
            // A missing name becomes an empty string, so the list keeps one entry per column.
            names.emplace_back(name != nullptr ? name : "");
        }
        return names;
    }

    Value column(int index) const {
        // The type is read for each cell, not for each declared column. A column without a
        // declared type can give an integer in one row and text in the next.
        switch (sqlite3_column_type(statement_, index)) {
            case SQLITE_INTEGER:
                return Value(static_cast<std::int64_t>(sqlite3_column_int64(statement_, index)));
            case SQLITE_FLOAT:
                return Value(sqlite3_column_double(statement_, index));
            case SQLITE_NULL:
                return Value();
            // TEXT and BLOB both land here as text of the exact byte length, so zero bytes inside
            // are kept. A null pointer, as for an empty blob, gives an empty string.
            default: {
                const auto* bytes =
                    static_cast<const char*>(sqlite3_column_blob(statement_, index));
                const int size = sqlite3_column_bytes(statement_, index);
                return Value(
                    std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0));
            }
        }
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace tractview::projectdb
