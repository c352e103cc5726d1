// The tables and columns of a project database that the viewer reads, with the
// kind of value each column holds, so every command parses and checks values
// the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/tvproject/SqliteStore.h"

namespace tractview::tvproject {

enum class ColumnKind {
    Key,      // whole number chosen by the tool
    Integer,  // whole number (style codes, counts)
    Number,   // real number (sizes, scale factors)
    Text,
    YesNo,             // stored 1 or 0
    Color,             // red + 256 * green + 65536 * blue
    CoordinateSystem,  // text PROJ reads as a coordinate system
};

struct Column {
    const char* name;
    ColumnKind kind;
    const char* help;
    // A column the viewer reads when present: project databases made before it need
    // not have it, and setting it adds it.
    bool optional = false;
};

struct TableSchema {
    const char* name;
    const char* createSql;
    std::vector<Column> columns;
};

// MapInfo, ViewInfo, ViewLayer and LayerInfo, in that order.
const std::vector<TableSchema>& projectTables();
const TableSchema& projectTable(const std::string& name);  // throws ProjectError
// The column of `table` named `name` without regard to case; throws ProjectError.
const Column& projectColumn(const TableSchema& table, const std::string& name);

// The SQL type a column is added with.
const char* columnSqlType(const Column& column);

// Creates every table in an empty database.
void createProjectTables(SqliteStore& store);

// The value a user typed for a column: empty text is null; yes/no takes
// yes/no/true/false/1/0; a colour takes the stored number, "#RRGGBB" or
// "R,G,B"; a coordinate system what PROJ reads as one. Throws ProjectError
// naming the column when the text does not fit.
SqlValue parseColumnValue(const Column& column, const std::string& text);

// red + 256 * green + 65536 * blue
constexpr std::int64_t rgb(int red, int green, int blue) {
    return red + 256 * green + 65536 * blue;
}

}  // namespace tractview::tvproject
