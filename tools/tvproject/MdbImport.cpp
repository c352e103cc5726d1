/*
 * Copies the user tables of an Access database, read through mdbtools, into a new SQLite database.
 * importMdb opens the file, sets the library's date, boolean and bind-size formats, reads the
 * catalogue, and hands each non-system table to copyTable inside one transaction. copyTable
 * creates the table with mapped column types and binds one buffer per column. It then turns every
 * fetched row into an INSERT through valueOf, and afterwards recreates the table's own indexes. On
 * failure the half-written target is deleted, unless the failure was that the target already
 * existed.
 */
#include "tools/tvproject/MdbImport.h"

#include <mdbtools.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tools/tvproject/ProjectError.h"
#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

namespace fs = std::filesystem;

namespace {

// Room for one bound value; memo texts longer than this would be cut, so it is
// generous (each column of a table gets one).
constexpr std::size_t kBindSize = 256 * 1024;
// Access marks a primary key with index type 1; type 2 is a foreign-key
// reference, which is no index of the table's own.
constexpr unsigned char kPrimaryKey = 1;
constexpr unsigned char kForeignKeyReference = 2;
// The bit of an index's flags that copyTable reads as marking a unique index.
constexpr unsigned char kUniqueFlag = 0x01;

// Deleters for unique_ptr, so the database handle and the table definition are released on every
// exit, including a thrown ProjectError.
struct MdbCloser {
    void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
struct TableCloser {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

// Any type not listed becomes TEXT. MONEY and NUMERIC columns are declared NUMERIC, but valueOf
// stores their values as text, which SQLite's NUMERIC affinity converts when it looks like a
// number.
const char* sqliteType(int mdbType) {
    switch (mdbType) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return "INTEGER";
        case MDB_FLOAT:
        case MDB_DOUBLE:
            return "REAL";
        case MDB_MONEY:
        case MDB_NUMERIC:
            return "NUMERIC";
        case MDB_DATETIME:
            return "DATETIME";
        case MDB_BINARY:
        case MDB_OLE:
            return "BLOB";
        default:
            return "TEXT";
    }
}

// An Access date: days since 1899-12-30 with the time of day as the fraction, whose
// sign applies to the days only. Converted here rather than by the library, which
// writes dates past 9000 wrongly.
std::string dateText(double value) {
    // Infinities, NaN and anything beyond 3e6 days, roughly 8,200 years either side, give empty
    // text rather than null.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) {
        return {};
    }
    // Days are truncated toward zero and the fraction's absolute value gives the time. So -1.25 is
    // day -1 at 06:00:00, that is 1899-12-29 06:00:00, and 1.5 is 1899-12-31 12:00:00.
    long long days = static_cast<long long>(std::trunc(value));
    long long seconds = std::llround(std::fabs(value - double(days)) * 86400.0);
    // Rounding can reach a whole day. 0.9999999 rounds to 86400 seconds, which becomes 00:00:00 of
    // the next day, stepping away from zero as the value's sign says.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    long long z = days - 25569 + 719468;
    // Eras are 400-year Gregorian cycles of 146097 days. For negative z the dividend is biased so
    // the era rounds down, because integer division truncates toward zero.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March: 0 to 9 are March to December, and 10 and 11 are January and February,
    // which belong to the following year.
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // After the range check a year has at most five digits and a sign, so 40 bytes are ample.
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", year, month, day,
                  seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// bound and length are the column's bound text and its fetched length. A length of 0 reads as null
// for every type except yes/no.
SqlValue valueOf(MdbHandle* mdb, MdbColumn* column, const char* bound, int length) {
    if (column->col_type == MDB_OLE) {
        if (length == 0) {
            return {};
        }
        std::size_t size = 0;
        // The OLE value is read whole through the library rather than taken from the bound buffer.
        // A null result gives an empty blob, and the returned buffer is freed here.
        void* data = mdb_ole_read_full(mdb, column, &size);
        std::string bytes(static_cast<const char*>(data), data ? size : 0);
        std::free(data);
        return bytes;
    }
    // Relies on the numeric boolean format importMdb sets, so the bound text begins with '1' for
    // yes.
    if (column->col_type == MDB_BOOL) {
        // A yes/no column is never null: its value lives in the null mask.
        return std::int64_t(bound[0] == '1' ? 1 : 0);
    }
    if (length == 0) {
        return {};
    }
    // An 8-byte date is read as a raw double from the current page at the column's offset and
    // converted by dateText. Other lengths fall through to the bound text, formatted by the date
    // format importMdb sets.
    if (column->col_type == MDB_DATETIME && column->cur_value_len == 8) {
        return dateText(mdb_get_double(mdb->pg_buf, column->cur_value_start));
    }
    const std::string text(bound, std::size_t(length));
    switch (column->col_type) {
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            // Text that is not a number parses as 0 instead of failing.
            return std::int64_t(std::strtoll(text.c_str(), nullptr, 10));
        case MDB_FLOAT:
        case MDB_DOUBLE:
            return std::strtod(text.c_str(), nullptr);
        default:
            return text;
    }
}

// Runs inside importMdb's transaction. The order is: create the table, copy the rows, then create
// the indexes, so all rows are inserted before any unique index exists.
ImportedTable copyTable(MdbHandle* mdb, MdbCatalogEntry* entry, SqliteStore& store) {
    std::unique_ptr<MdbTableDef, TableCloser> table(mdb_read_table(entry));
    if (!table) {
        throw ProjectError(std::string("cannot read the table ") + entry->object_name);
    }
    mdb_read_columns(table.get());
    mdb_read_indices(table.get());
    const std::string name = entry->object_name;
    const unsigned columnCount = table->num_cols;

    std::string columns, marks;
    std::vector<std::string> columnNames;
    for (unsigned i = 0; i < columnCount; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columnNames.emplace_back(column->name);
        // Quoting lets Access names with spaces or reserved words still form valid SQL; the ?
        // marks match the columns one for one.
        columns += (i ? ", " : "") + quoteName(column->name) + " " + sqliteType(column->col_type);
        marks += i ? ", ?" : "?";
    }
    store.execute("CREATE TABLE " + quoteName(name) + " (" + columns + ")");

    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<int> lengths(columnCount, 0);
    // mdbtools numbers columns from 1. Each column gets a kBindSize buffer, so a 40-column table
    // takes 10 MiB. The buffers and lengths must not move while bound; that holds because lengths
    // is never resized and each buffer is its own heap array.
    for (unsigned i = 0; i < columnCount; ++i) {
        buffers.push_back(std::make_unique<char[]>(kBindSize));
        mdb_bind_column(table.get(), int(i + 1), buffers.back().get(), &lengths[i]);
    }
    ImportedTable imported{name, 0, 0};
    const std::string insert = "INSERT INTO " + quoteName(name) + " VALUES (" + marks + ")";
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        // Dates are read from the row's page, which reading an OLE value replaces.
        SqlRow row(columnCount);
        // Pass 0 reads every non-OLE column and pass 1 the OLE ones: the test is true exactly when
        // the column's OLE-ness matches the pass.
        for (int pass = 0; pass < 2; ++pass) {
            for (unsigned i = 0; i < columnCount; ++i) {
                auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
                if ((column->col_type == MDB_OLE) == (pass == 1)) {
                    row[i] = valueOf(mdb, column, buffers[i].get(), lengths[i]);
                }
            }
        }
        store.execute(insert, row);
        ++imported.rows;
    }

    // The null test covers a table with no index list. Key column numbers are 1-based; numbers out
    // of range are dropped, and an index left with no keys is not created.
    for (unsigned i = 0; table->indices && i < table->indices->len; ++i) {
        auto* index = static_cast<MdbIndex*>(g_ptr_array_index(table->indices, i));
        if (index->index_type == kForeignKeyReference) {
            continue;
        }
        std::string keys;
        for (unsigned k = 0; k < index->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
            const int number = index->key_col_num[k] - 1;
            if (number < 0 || unsigned(number) >= columnCount) {
                continue;
            }
            // A nonzero key order makes that key descending.
            keys += (keys.empty() ? "" : ", ") + quoteName(columnNames[std::size_t(number)]) +
                    (index->key_col_order[k] ? " DESC" : "");
        }
        if (keys.empty()) {
            continue;
        }
        // Named table.index because SQLite index names share one namespace across the database, so
        // the same index name in two Access tables does not clash.
        const bool unique = index->index_type == kPrimaryKey || (index->flags & kUniqueFlag);
        store.execute(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                      quoteName(name + "." + index->name) + " ON " + quoteName(name) + " (" + keys +
                      ")");
        ++imported.indexes;
    }
    return imported;
}

}  // namespace

// The file must exist, open as Access and have a readable catalogue before the target is created,
// so those failures leave no target behind.
ImportSummary importMdb(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) {
        throw ProjectError(source.string() + ": no such file");
    }
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(source.c_str(), MDB_NOFLAGS));
    if (!mdb) {
        throw ProjectError(source.string() + ": not an Access database mdbtools can read");
    }
    mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
    mdb_set_boolean_fmt_numbers(mdb.get());
    mdb_set_bind_size(mdb.get(), kBindSize);
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        throw ProjectError(source.string() + ": the catalogue of tables does not read");
    }

    ImportSummary summary;
    try {
        // The catch below takes an error whose text ends in ": already exists" to mean the target
        // was there before, and leaves that file alone.
        SqliteStore store(target, SqliteStore::Mode::CreateNew);
        SqliteStore::Transaction transaction(store);
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            // Non-table catalogue entries and system tables are skipped.
            if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) {
                continue;
            }
            summary.tables.push_back(copyTable(mdb.get(), entry, store));
        }
        transaction.commit();
    } catch (const ProjectError& e) {
        // The store and transaction are destroyed before the catch runs, so the database file is
        // closed when it is removed. Removal errors land in ec and are ignored.
        if (!std::string(e.what()).ends_with(": already exists")) {
            fs::remove(target, ec);
        }
        // The source path is prefixed to the message, for example "source: cannot read the table
        // T".
        throw ProjectError(source.string() + ": " + e.what());
    }
    return summary;
}

}  // namespace tractview::tvproject
