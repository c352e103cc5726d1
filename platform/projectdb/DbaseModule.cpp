/*
 * Serves a dBase table to SQLite as a read-only virtual table. connect opens the file named by the
 * module argument and declares its fields as columns, and each cursor walks the records in file
 * order, skipping deleted ones. SQLite starts a scan with filter, then alternates eof, column and
 * advance. The cursor's held values serve both as the current record and as the end marker. dBase
 * errors become SQLite codes, with their messages set on the table or returned through connect's
 * error pointer.
 */
#include "platform/projectdb/DbaseModule.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbase/DbaseError.h"
#include "platform/dbase/DbaseTable.h"
#include "platform/projectdb/SqlText.h"

namespace tractview::projectdb {

namespace {

using dbase::DbaseTable;
using dbase::DbaseValue;

struct LinkedTable {
    sqlite3_vtab base{};  // first, as SQLite expects
    // Opened once per link and read by every cursor on it.
    std::unique_ptr<DbaseTable> table;
};

struct TableCursor {
    sqlite3_vtab_cursor base{};  // first, as SQLite expects
    // Index of the current record; -1 before the first advance, so advancing starts at 0.
    std::int64_t record = -1;
    // Empty past the last record, which is what eof reports.
    std::optional<std::vector<DbaseValue>> values;
};

LinkedTable& linkedTableOf(sqlite3_vtab* vtab) {
    return *reinterpret_cast<LinkedTable*>(vtab);
}

TableCursor& cursorOf(sqlite3_vtab_cursor* cursor) {
    return *reinterpret_cast<TableCursor*>(cursor);
}

// Frees any earlier message, since SQLite takes the message from zErrMsg and releases it with
// sqlite3_free.
void setError(sqlite3_vtab* vtab, const char* message) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message);
}

// The module argument as written: an SQL string literal.
std::string unquotedArgument(std::string_view argument) {
    // Text not wrapped in single quotes is used as it stands.
    if (argument.size() < 2 || argument.front() != '\'' || argument.back() != '\'') {
        return std::string(argument);
    }
    std::string text;
    // "'it''s.dbf'" gives "it's.dbf": one quote is kept and the index skips its twin.
    for (std::size_t i = 1; i + 1 < argument.size(); ++i) {
        text += argument[i];
        if (argument[i] == '\'') {
            ++i;  // a doubled quote stands for one
        }
    }
    return text;
}

const char* declaredType(dbase::DbaseFieldType type) {
    switch (type) {
        case dbase::DbaseFieldType::Integer:
            return "INTEGER";
        case dbase::DbaseFieldType::Real:
            return "REAL";
        // Every other dBase field type is declared TEXT.
        default:
            return "TEXT";
    }
}

std::string schemaOf(const DbaseTable& table) {
    // SQLite ignores the table name in this declaration; only the column list counts.
    std::string schema = "CREATE TABLE x(";
    const char* separator = "";
    for (const dbase::DbaseField& field : table.fields()) {
        schema += separator + quoteIdentifier(field.name) + " " + declaredType(field.type);
        separator = ", ";
    }
    return schema + ")";
}

int connect(sqlite3* db, void*, int argc, const char* const* argv, sqlite3_vtab** made,
            char** error) {
    // SQLite passes the module name, the schema name and the table name before the arguments, so
    // four means exactly one argument.
    if (argc != 4) {
        *error = sqlite3_mprintf("a linked dBase table needs its file as the one argument");
        return SQLITE_ERROR;
    }
    // Owned here until success, so every error return frees the half-built table.
    auto linked = std::make_unique<LinkedTable>();
    try {
        linked->table = std::make_unique<DbaseTable>(unquotedArgument(argv[3]));
    } catch (const std::exception& failure) {
        *error = sqlite3_mprintf("%s", failure.what());
        return SQLITE_ERROR;
    }
    if (linked->table->fields().empty()) {
        *error = sqlite3_mprintf("the dBase table %s has no fields", argv[3]);
        return SQLITE_ERROR;
    }
    const int result = sqlite3_declare_vtab(db, schemaOf(*linked->table).c_str());
    if (result != SQLITE_OK) {
        *error = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return result;
    }
    *made = &linked.release()->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
    sqlite3_free(vtab->zErrMsg);
    // Also serves as xDestroy, since a link keeps nothing outside this object.
    delete &linkedTableOf(vtab);
    return SQLITE_OK;
}

// Every query scans the table; SQLite applies WHERE, DISTINCT and ORDER BY.
int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
    // Used when the record count cannot be read. No constraint is marked used, so SQLite checks
    // every WHERE term itself.
    double records = 1e6;
    try {
        records = static_cast<double>(linkedTableOf(vtab).table->recordCount());
    } catch (...) {
    }
    info->estimatedCost = records;
    info->estimatedRows = static_cast<sqlite3_int64>(records);
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** made) {
    *made = &(new TableCursor)->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete &cursorOf(cursor);
    return SQLITE_OK;
}

// Moves to the next record not marked deleted, or past the last one.
int advance(sqlite3_vtab_cursor* handle) {
    TableCursor& cursor = cursorOf(handle);
    const DbaseTable& table = *linkedTableOf(handle->pVtab).table;
    try {
        do {
            ++cursor.record;
            // Cleared before the bound check, so that eof reports true at the end.
            cursor.values.reset();
            if (cursor.record >= table.recordCount()) {
                return SQLITE_OK;
            }
            // readRecord gives no values for a record marked deleted, which keeps the loop going.
            cursor.values = table.readRecord(cursor.record);
        } while (!cursor.values);
    } catch (const std::exception& failure) {
        setError(handle->pVtab, failure.what());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* handle, int, const char*, int, sqlite3_value**) {
    // Every scan restarts from the first record. The index arguments are ignored because bestIndex
    // chose no plan.
    cursorOf(handle).record = -1;
    return advance(handle);
}

int eof(sqlite3_vtab_cursor* handle) {
    return cursorOf(handle).values ? 0 : 1;
}

int column(sqlite3_vtab_cursor* handle, sqlite3_context* context, int index) {
    const TableCursor& cursor = cursorOf(handle);
    // With no current record, or an index outside it, the column is NULL.
    if (!cursor.values || index < 0 || static_cast<std::size_t>(index) >= cursor.values->size()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const DbaseValue& value = (*cursor.values)[static_cast<std::size_t>(index)];
    if (const auto* text = std::get_if<std::string>(&value)) {
        // SQLITE_TRANSIENT makes SQLite copy the text, since the values are replaced on the next
        // advance.
        sqlite3_result_text64(context, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        sqlite3_result_int64(context, *whole);
    } else if (const auto* real = std::get_if<double>(&value)) {
        sqlite3_result_double(context, *real);
    } else {
        sqlite3_result_null(context);
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* handle, sqlite3_int64* id) {
    *id = cursorOf(handle).record;
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    sqlite3_module module{};
    // xCreate is set as well as xConnect so that CREATE VIRTUAL TABLE can make a link.
    module.iVersion = 1;
    module.xCreate = connect;
    module.xConnect = connect;
    module.xBestIndex = bestIndex;
    module.xDisconnect = disconnect;
    module.xDestroy = disconnect;
    module.xOpen = open;
    module.xClose = close;
    module.xFilter = filter;
    module.xNext = advance;
    module.xEof = eof;
    module.xColumn = column;
    module.xRowid = rowid;
    return module;
}

}  // namespace

int registerDbaseModule(sqlite3* connection) {
    // Static because SQLite keeps the module pointer for the connection's life. The name is copied
    // into a std::string to get a terminating NUL.
    static const sqlite3_module module = makeModule();
    return sqlite3_create_module_v2(connection, std::string(kDbaseModuleName).c_str(), &module,
                                    nullptr, nullptr);
}

}  // namespace tractview::projectdb
