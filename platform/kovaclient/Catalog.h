// What the server's catalog says about a table: its columns as the library types them,
// its integer key and its geometry columns.
#pragma once

#include <string>
#include <vector>

#include "platform/kovaclient/Connection.h"

namespace kova {

// How a selected column travels (binary) and is decoded.
enum class Wire { Int2, Int4, Int8, Float4, Float8, Text, Date, Bytea, Geometry };

struct ColumnInfo {
    std::string name;
    std::string typeName;  // pg_type.typname
    int32_t kvType = KV_OTHER_TYPE;
    int32_t size = 0;
    int16_t digits = 0;
    bool notNull = false;
    bool hasDefault = false;
};

struct GeometryColumn {
    std::string name;
    int32_t srid = 0;
    std::string type;  // geometry_columns.type, e.g. MULTIPOLYGON or GEOMETRY
    int dimensions = 2;
    bool annotated = false;  // kova_annotation has rows for it
};

struct TableInfo {
    unsigned oid = 0;
    std::string schema, name;
    bool visible = false;             // found through the search path
    std::vector<ColumnInfo> columns;  // the key column first, then table order
    bool hasKey = false;              // columns[0] is the integer key
    bool keyByServer = false;         // the key has a default (serial or identity)
    std::vector<GeometryColumn> geometries;

    std::string quoted(PGconn* pg) const;  // "schema"."table"
    std::string listedName() const;        // table, or schema.table when not visible
    const ColumnInfo* findColumn(std::string_view column) const;  // exact, else unique
                                                                  // case-insensitive
    const GeometryColumn* findGeometry(std::string_view column) const;
};

// Finds a table by "table" or "schema.table" (exact, else lower-case as unquoted SQL
// would fold it). One round trip, two when a companion table exists or a layer's type
// modifier leaves its type, SRID or dimensions open. Nothing is remembered between
// calls, so a table made again under the same name is seen as it is now.
int32_t resolveTable(KV_Connection& connection, KV_ERROR& error, std::string_view name,
                     TableInfo& table);

// The expression that selects a column so that it travels as `wire`.
std::string selectExpression(const ColumnInfo& column, const std::string& qualified, Wire& wire);

// Whether a table of ours (kova_annotation, kova_registration) exists in schema public.
int32_t companionTableExists(KV_Connection& connection, KV_ERROR& error, const char* table,
                             bool& exists);

// Strings of unlimited length are described with this size.
constexpr int32_t kUnboundedStringSize = 4000;

}  // namespace kova
