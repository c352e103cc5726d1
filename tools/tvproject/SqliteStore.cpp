/*
 * Wraps the SQLite C API so the project tool can open a database file in one of three modes, run
 * statements with `?` parameters and read results as rows of variant values. Each public call of
 * SqliteStore builds a local Prepared object that prepares, binds, steps and finalizes one
 * statement, so no statement outlives the call, and any engine error becomes a ProjectError
 * carrying SQLite's message. Free helpers turn a value into text or an integer and quote
 * identifiers for building SQL. Transaction issues BEGIN IMMEDIATE through execute when
 * constructed and ROLLBACK from its destructor unless commit ran first.
 */
#include "tools/tvproject/SqliteStore.h"

#include <sqlite3.h>

#include <cstdlib>

#include "tools/tvproject/ProjectError.h"

namespace tractview::tvproject {

namespace {

// Owns one prepared statement for the length of a single store call; copying is deleted so
// sqlite3_finalize runs exactly once per statement.
class Prepared {
  public:
    Prepared(sqlite3* connection, const std::string& sql) {
        // Passing the byte count lets SQLite read exactly the string's length; SQLITE_OK with a
        // null statement happens for text holding only whitespace or comments, and that is refused
        // here as well.
        if (sqlite3_prepare_v2(connection, sql.c_str(), int(sql.size()), &statement_, nullptr) !=
                SQLITE_OK ||
            statement_ == nullptr) {
            // The SQL text is appended so the message shows which statement failed to prepare.
            throw ProjectError(std::string(sqlite3_errmsg(connection)) + " in: " + sql);
        }
    }
    // Runs only for a fully constructed object, because the constructor throws before a failed
    // prepare would need finalizing.
    ~Prepared() { sqlite3_finalize(statement_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // Element i goes to placeholder i + 1 because SQLite numbers parameters from 1; a monostate
    // element binds NULL.
    void bind(const SqlRow& parameters) {
        for (int i = 0; i < int(parameters.size()); ++i) {
            const SqlValue& p = parameters[i];
            if (const auto* n = std::get_if<std::int64_t>(&p)) {
                sqlite3_bind_int64(statement_, i + 1, *n);
            } else if (const auto* d = std::get_if<double>(&p)) {
                sqlite3_bind_double(statement_, i + 1, *d);
            } else if (const auto* s = std::get_if<std::string>(&p)) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's string may go away
                // before step runs.
                sqlite3_bind_text(statement_, i + 1, s->data(), int(s->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(statement_, i + 1);
            }
        }
    }

    // True while a row is ready and false once the statement is done; any other code, such as
    // SQLITE_BUSY after the busy timeout or a constraint failure, throws with the connection's
    // message.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            return false;
        }
        // The connection is found through sqlite3_db_handle because Prepared keeps only the
        // statement.
        throw ProjectError(sqlite3_errmsg(sqlite3_db_handle(statement_)));
    }

    // Converts the current row column by column into SqlValue, keeping SQLite's own storage class
    // rather than the declared column type.
    SqlRow row() const {
        SqlRow values;
        for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
            switch (sqlite3_column_type(statement_, i)) {
                case SQLITE_INTEGER:
                    values.emplace_back(std::int64_t(sqlite3_column_int64(statement_, i)));
                    break;
                case SQLITE_FLOAT:
                    values.emplace_back(sqlite3_column_double(statement_, i));
                    break;
                case SQLITE_NULL:
                    values.emplace_back();
                    break;
                // TEXT and BLOB both land here and are read as raw bytes with their exact length,
                // so embedded zero bytes survive; an empty blob gives a null pointer and becomes
                // an empty string.
                default: {
                    const auto* bytes =
                        static_cast<const char*>(sqlite3_column_blob(statement_, i));
                    values.emplace_back(std::string(
                        bytes ? bytes : "", bytes ? sqlite3_column_bytes(statement_, i) : 0));
                }
            }
        }
        return values;
    }

    // Column names are known right after prepare, so this never steps the statement and a query
    // passed to columnNames is not run.
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
            const char* name = sqlite3_column_name(statement_, i);
            result.emplace_back(name ? name : "");
        }
        return result;
    }

  private:
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

// Integers print in decimal and text comes back unchanged; null gives the empty string.
std::string sqlText(const SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*n);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        char buffer[32];
        // %.15g keeps up to 15 significant digits and drops trailing zeros: 0.25 gives "0.25",
        // 1e20 gives "1e+20".
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        return *s;
    }
    return {};
}

bool isNull(const SqlValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

// Gives the value as an integer whatever its stored kind, falling back to 0 for null.
std::int64_t sqlInteger(const SqlValue& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        return *n;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        // The cast truncates toward zero: 2.9 gives 2, -2.9 gives -2.
        return std::int64_t(*d);
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        // strtoll reads a leading decimal number and stops at the first other character: "12abc"
        // gives 12, "abc" gives 0.
        return std::strtoll(s->c_str(), nullptr, 10);
    }
    return 0;
}

// Each embedded double quote is doubled: my"col becomes "my""col", including the outer quotes.
std::string quoteName(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

void SqliteStore::Closer::operator()(sqlite3* connection) const {
    sqlite3_close_v2(connection);
}

// Existence is checked first so each mode fails with a plain message naming the file instead of an
// engine error.
SqliteStore::SqliteStore(const std::filesystem::path& file, Mode mode) : file_(file) {
    std::error_code ec;
    // With the error_code overload a failed existence check counts as absent instead of throwing.
    const bool exists = std::filesystem::exists(file, ec);
    if (mode == Mode::CreateNew && exists) {
        throw ProjectError(file.string() + ": already exists");
    }
    if (mode != Mode::CreateNew && !exists) {
        throw ProjectError(file.string() + ": no such project database");
    }
    // Only CreateNew passes SQLITE_OPEN_CREATE; OpenExisting and ReadOnly cannot make a new empty
    // database.
    const int flags = mode == Mode::ReadOnly    ? SQLITE_OPEN_READONLY
                      : mode == Mode::CreateNew ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READWRITE;
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    // The handle is owned before the result is checked because sqlite3_open_v2 can hand back a
    // connection even on failure, and the Closer must still close it.
    connection_.reset(raw);
    if (result != SQLITE_OK) {
        throw ProjectError(file.string() + ": " +
                           (raw ? sqlite3_errmsg(raw) : "cannot open the database"));
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before returning
    // SQLITE_BUSY.
    sqlite3_busy_timeout(raw, 5000);
    // A file that is no database fails here rather than at the first change.
    try {
        // SQLite reads the file header lazily, so this first query is what makes a non-database
        // file fail at open time.
        scalar("SELECT count(*) FROM sqlite_master");
    } catch (const ProjectError& e) {
        throw ProjectError(file.string() + ": " + e.what());
    }
}

SqliteStore::~SqliteStore() = default;

// Any rows the statement yields are stepped through and discarded, so the statement runs to
// completion.
void SqliteStore::execute(const std::string& sql, const SqlRow& parameters) {
    Prepared statement(connection_.get(), sql);
    statement.bind(parameters);
    // The empty body is deliberate: stepping alone drives the statement, and an error still throws
    // from step.
    while (statement.step()) {
    }
}

std::vector<SqlRow> SqliteStore::query(const std::string& sql, const SqlRow& parameters) {
    Prepared statement(connection_.get(), sql);
    statement.bind(parameters);
    std::vector<SqlRow> rows;
    while (statement.step()) {
        rows.push_back(statement.row());
    }
    return rows;
}

// Only the first row is stepped; later rows are never produced and the statement is finalized when
// Prepared goes out of scope.
SqlValue SqliteStore::scalar(const std::string& sql, const SqlRow& parameters) {
    Prepared statement(connection_.get(), sql);
    statement.bind(parameters);
    // No row, for example a SELECT matching nothing, gives null rather than an error.
    if (!statement.step()) {
        return {};
    }
    const SqlRow row = statement.row();
    // A row with no columns also gives null.
    return row.empty() ? SqlValue{} : row.front();
}

// The statement is prepared but never stepped, so only the names of its result columns are read.
std::vector<std::string> SqliteStore::columnNames(const std::string& sql) {
    Prepared statement(connection_.get(), sql);
    return statement.names();
}

// COLLATE NOCASE matches SQLite's case-insensitive identifiers, so "layerinfo" finds LayerInfo;
// views count as tables here.
bool SqliteStore::hasTable(const std::string& name) {
    return sqlInteger(
               scalar("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND "
                      "name = ? COLLATE NOCASE",
                      {name})) > 0;
}

// The store is held by reference, so it must outlive the Transaction.
SqliteStore::Transaction::Transaction(SqliteStore& store) : store_(store) {
    // IMMEDIATE takes the write lock at once, so a conflicting writer is refused here, after the
    // busy timeout, rather than partway through the change.
    store_.execute("BEGIN IMMEDIATE");
}

// Rolls back on any exit before commit, including an exception thrown by a statement of the
// change; errors are swallowed because a destructor must not throw.
SqliteStore::Transaction::~Transaction() {
    if (!done_) {
        try {
            store_.execute("ROLLBACK");
        } catch (const ProjectError&) {
            // nothing more can be done; the connection's close rolls back too
        }
    }
}

// If COMMIT throws, done_ stays false and the destructor still tries a rollback.
void SqliteStore::Transaction::commit() {
    store_.execute("COMMIT");
    // Set only after COMMIT succeeded, so a committed transaction is never rolled back.
    done_ = true;
}

}  // namespace tractview::tvproject
