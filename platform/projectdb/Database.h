// The project database: an SQLite file holding the maps, views and layers a
// project shows, answering the SELECT texts the program runs on it.
//
// Paths may be given as the project stores them (backslashes, a drive letter,
// letters in the wrong case); they are turned into file-system paths here.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/projectdb/RecordCursor.h"
#include "platform/projectdb/RecordSet.h"

struct sqlite3;

namespace tractview::projectdb {

class Database {
  public:
    // Opens an existing database file, shared with other programs, for reading
    // and writing (for reading only when the file is write-protected). Throws
    // DatabaseError when the file is missing or is not an SQLite database.
    explicit Database(std::string_view path);
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // The file as opened.
    const std::string& path() const;

    // Runs one SELECT text (double quotes delimit text; see SqlText.h) and
    // returns its records. Throws DatabaseError with the engine's message,
    // such as "no such table: MapInfo", and for a text that would change the
    // database.
    RecordSet openRecordSet(std::string_view sql);
    // The same records read on demand (see RecordCursor), for long lists.
    RecordCursor openCursor(std::string_view sql);

    // The names of a table's fields in table order. Throws DatabaseError
    // ("no such table: ...") when there is no such table.
    std::vector<std::string> tableFields(std::string_view table);

    // Links the dBase table `sourceTable` (".dbf" is added when missing) in
    // `folder` under the table name `name`, for SELECT texts run through this
    // object. The link lives until unlinkTable() or the end of this object,
    // and is never written into the database file. A link of the same name is
    // replaced; a table of the database itself with that name is not, and
    // throws DatabaseError, as does a dBase table that cannot be read.
    void linkDbaseTable(std::string_view name, std::string_view folder,
                        std::string_view sourceTable);

    // linkDbaseTable() by the connect text of a linked table, such as
    // "DBase IV; DATABASE=C:\data\geology;" (dBase III, IV and 5.0 are read).
    void linkTable(std::string_view name, std::string_view connect, std::string_view sourceTable);

    // Removes a link. Throws DatabaseError when no linked table has that name.
    void unlinkTable(std::string_view name);

  private:
    struct Closer {
        void operator()(sqlite3* connection) const;
    };

    // Whether `schema` ("main", or "temp" where links live) has a table or
    // view called `name`.
    bool holdsTable(std::string_view schema, std::string_view name);
    void execute(const std::string& sql);

    std::unique_ptr<sqlite3, Closer> connection_;
    std::string path_;
};

}  // namespace tractview::projectdb
