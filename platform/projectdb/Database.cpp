/*
 * Opens a project's SQLite file and runs read-only SELECT texts on it, either whole or batch by
 * batch. It also links dBase tables into the temporary schema through the dbase virtual-table
 * module. The constructor sets up the connection in a fixed order: file check, open, busy timeout,
 * schema read, temp storage, then module registration. Any failure there throws DatabaseError
 * naming the file. Links are virtual tables in "temp", and holdsTable keeps them apart from the
 * file's own tables in "main".
 */
#include "platform/projectdb/Database.h"

#include <sqlite3.h>

#include <filesystem>
#include <limits>

#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/DbaseModule.h"
#include "platform/projectdb/SqlText.h"
#include "platform/projectdb/Statement.h"
#include "platform/sys/FileSystemPath.h"

namespace tractview::projectdb {

namespace {

// Waiting this long for another program's write to finish before giving up.
constexpr int kBusyTimeoutMs = 5000;

// Compares the last ending.size() characters by sameName; the answer is false when the text is
// shorter than the ending.
bool endsWithIgnoringCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           sameName(text.substr(text.size() - ending.size()), ending);
}

// Drops spaces and tabs at both ends, and all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void Database::Closer::operator()(sqlite3* connection) const {
    // sqlite3_close_v2 leaves the connection open until its last prepared statement is finalized,
    // rather than failing.
    sqlite3_close_v2(connection);
}

Database::Database(std::string_view path) : path_(sys::toFileSystemPath(path)) {
    const std::string failure = "Cannot open the project database " + path_ + ": ";
    std::error_code error;
    // Checked first because the open below does not ask to create a file, so a missing path or a
    // directory gets a plain message.
    if (!std::filesystem::is_regular_file(path_, error)) {
        throw DatabaseError(failure + "the file does not exist");
    }
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(path_.c_str(), &opened, SQLITE_OPEN_READWRITE, nullptr);
    // Owned before the result is checked, since SQLite can hand back a handle even when the open
    // fails, and that handle must still be closed.
    connection_.reset(opened);
    if (result != SQLITE_OK) {
        throw DatabaseError(failure +
                            (opened != nullptr ? sqlite3_errmsg(opened) : sqlite3_errstr(result)));
    }
    sqlite3_busy_timeout(opened, kBusyTimeoutMs);
    try {
        // Reading the schema is what tells a database from any other file.
        Statement check(opened, "SELECT count(*) FROM sqlite_master");
        check.step();
        // Links live in the temporary schema, which is kept off the disk.
        execute("PRAGMA temp_store = MEMORY");
    } catch (const DatabaseError& cause) {
        // Engine messages from these steps get the failure text that names the file in front.
        throw DatabaseError(failure + cause.what());
    }
    // Registering here makes "dbase" virtual tables available to every link made later on this
    // connection.
    if (registerDbaseModule(opened) != SQLITE_OK) {
        throw DatabaseError(failure + sqlite3_errmsg(opened));
    }
}

Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

const std::string& Database::path() const {
    return path_;
}

void Database::execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(connection_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // The engine's message is copied before sqlite3_free releases it. When sqlite3_exec gave
        // none, the connection's last error message is used.
        const std::string text = message != nullptr ? message : sqlite3_errmsg(connection_.get());
        sqlite3_free(message);
        throw DatabaseError(text);
    }
}

RecordSet Database::openRecordSet(std::string_view sql) {
    RecordCursor cursor = openCursor(sql);
    // Asks for as many records as a size_t can count, which reads to the end.
    auto records = cursor.fetch(std::numeric_limits<std::size_t>::max());
    return RecordSet(cursor.fieldNames(), std::move(records));
}

RecordCursor Database::openCursor(std::string_view sql) {
    // The text is rewritten into SQLite's dialect first. Any statement SQLite does not report as
    // read-only is refused before it is stepped.
    auto statement = std::make_unique<Statement>(connection_.get(), toSqliteDialect(sql));
    if (sqlite3_stmt_readonly(statement->get()) == 0) {
        throw DatabaseError("Only SELECT texts can open a record set");
    }
    return RecordCursor(std::move(statement));
}

std::vector<std::string> Database::tableFields(std::string_view table) {
    // The statement is prepared but never stepped; only its column names are taken.
    return Statement(connection_.get(), "SELECT * FROM " + quoteIdentifier(table)).columnNames();
}

bool Database::holdsTable(std::string_view schema, std::string_view name) {
    // The schema goes into the text unquoted, so only the names "main" and "temp" passed within
    // this class belong there. The table name matches without regard to case.
    Statement query(connection_.get(), "SELECT 1 FROM " + std::string(schema) +
                                           ".sqlite_master WHERE type IN ('table', 'view') "
                                           "AND name = " +
                                           quoteText(name) + " COLLATE NOCASE");
    // True when at least one row comes back.
    return query.step();
}

void Database::linkDbaseTable(std::string_view name, std::string_view folder,
                              std::string_view sourceTable) {
    // A name made only of spaces and tabs counts as no name.
    if (trimmed(name).empty()) {
        throw DatabaseError("A linked table needs a name");
    }
    if (holdsTable("main", name)) {
        throw DatabaseError("Object '" + std::string(name) + "' already exists.");
    }
    // Builds the path with backslashes, as the project writes them. Folder "C:\data" and table
    // "states" give "C:\data\states.dbf"; an empty folder gives "states.dbf", and "STATES.DBF"
    // gets no second extension.
    std::string stored(folder);
    if (!stored.empty() && stored.back() != '\\' && stored.back() != '/') {
        stored += '\\';
    }
    stored += sourceTable;
    if (!endsWithIgnoringCase(sourceTable, ".dbf")) {
        stored += ".dbf";
    }
    // An older link of this name is dropped first, so that CREATE VIRTUAL TABLE does not fail on
    // it.
    if (holdsTable("temp", name)) {
        unlinkTable(name);
    }
    execute("CREATE VIRTUAL TABLE temp." + quoteIdentifier(name) + " USING " +
            std::string(kDbaseModuleName) + "(" + quoteText(sys::toFileSystemPath(stored)) + ")");
}

void Database::linkTable(std::string_view name, std::string_view connect,
                         std::string_view sourceTable) {
    std::optional<std::string_view> folder;
    bool first = true;
    // Splits the text on ';'. In "DBase IV; DATABASE=C:\data\geology;" the part "DBase IV" passes
    // the dBase check and the next part sets the folder to "C:\data\geology". A later DATABASE
    // part replaces an earlier one, and parts of any other form are skipped.
    while (!connect.empty()) {
        const std::size_t end = std::min(connect.find(';'), connect.size());
        const std::string_view part = trimmed(connect.substr(0, end));
        // With no ';' left, end equals the size, and the min keeps the cut inside the view.
        connect.remove_prefix(std::min(end + 1, connect.size()));
        if (first) {
            if (part.size() < 5 || !sameName(part.substr(0, 5), "dBase")) {
                throw DatabaseError("Only dBase tables can be linked, not \"" + std::string(part) +
                                    "\"");
            }
            first = false;
        } else if (const std::size_t equals = part.find('=');
                   equals != std::string_view::npos &&
                   sameName(trimmed(part.substr(0, equals)), "DATABASE")) {
            folder = trimmed(part.substr(equals + 1));
        }
    }
    // If first is still set, the connect text was empty.
    if (first || !folder) {
        throw DatabaseError("The connect text of a linked dBase table names no folder");
    }
    linkDbaseTable(name, *folder, sourceTable);
}

void Database::unlinkTable(std::string_view name) {
    // Only the temporary schema is searched, so a table of the database file itself can never be
    // dropped here.
    if (!holdsTable("temp", name)) {
        throw DatabaseError("no such table: " + std::string(name));
    }
    execute("DROP TABLE temp." + quoteIdentifier(name));
}

}  // namespace tractview::projectdb
