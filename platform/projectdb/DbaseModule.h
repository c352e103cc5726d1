// The "dbase" virtual table module: a dBase table read through the dBase layer
// and queried like any other table (read only).
#pragma once

#include <string_view>

struct sqlite3;

namespace tractview::projectdb {

inline constexpr std::string_view kDbaseModuleName = "dbase";

// Makes the module known to a connection. The table's file is the module's
// one argument, an SQL string literal:
//   CREATE VIRTUAL TABLE temp.states USING dbase('/data/states.dbf')
// Returns an SQLite result code.
int registerDbaseModule(sqlite3* connection);

}  // namespace tractview::projectdb
