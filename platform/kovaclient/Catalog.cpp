#include "platform/kovaclient/Catalog.h"

#include <cstdlib>
#include <cstring>

#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/SqlText.h"

namespace kova {
namespace {

bool isTrue(const PGresult* r, int row, int column) {
    return std::strcmp(PQgetvalue(r, row, column), "t") == 0;
}

int toInt(const PGresult* r, int row, int column) {
    return std::atoi(PQgetvalue(r, row, column));
}

// Library type, size and decimal digits of a server column.
void typeColumn(ColumnInfo& c, int typmod) {
    const std::string& t = c.typeName;
    if (t == "int2") {
        c.kvType = KV_SMALLINT_TYPE, c.size = 5;
    } else if (t == "int4" || t == "int8") {
        c.kvType = KV_INTEGER_TYPE, c.size = t == "int4" ? 10 : 19;
    } else if (t == "float4") {
        c.kvType = KV_FLOAT_TYPE, c.size = 7;
    } else if (t == "float8") {
        c.kvType = KV_DOUBLE_TYPE, c.size = 15;
    } else if (t == "numeric") {
        const int precision = typmod >= 4 ? ((typmod - 4) >> 16) & 0xFFFF : 0;
        const int scale = typmod >= 4 ? (typmod - 4) & 0xFFFF : 0;
        c.digits = static_cast<int16_t>(scale);
        c.size = precision > 0 ? precision : 38;
        if (scale == 0 && precision > 0 && precision <= 4) {
            c.kvType = KV_SMALLINT_TYPE;
        } else if (scale == 0 && precision > 0 && precision <= 9) {
            c.kvType = KV_INTEGER_TYPE;
        } else {
            c.kvType = KV_DOUBLE_TYPE;
        }
    } else if (t == "varchar" || t == "bpchar") {
        c.kvType = KV_STRING_TYPE;
        c.size = typmod > 4 ? typmod - 4 : kUnboundedStringSize;
    } else if (t == "text" || t == "name") {
        c.kvType = KV_STRING_TYPE, c.size = t == "name" ? 63 : kUnboundedStringSize;
    } else if (t == "bytea") {
        c.kvType = KV_BLOB_TYPE;
    } else if (t == "date" || t == "timestamp" || t == "timestamptz") {
        c.kvType = KV_DATE_TYPE, c.size = 8;
    } else if (t == "geometry") {
        c.kvType = KV_SHAPE_TYPE;
    } else {
        c.kvType = KV_OTHER_TYPE;
    }
}

}  // namespace

std::string TableInfo::quoted(PGconn* pg) const {
    return quoteIdentifier(pg, schema) + "." + quoteIdentifier(pg, name);
}

std::string TableInfo::listedName() const {
    return visible ? name : schema + "." + name;
}

const ColumnInfo* TableInfo::findColumn(std::string_view column) const {
    for (const auto& c : columns) {
        if (c.name == column) {
            return &c;
        }
    }
    const ColumnInfo* found = nullptr;
    for (const auto& c : columns) {
        if (equalsIgnoringCase(c.name, column)) {
            if (found != nullptr) {
                return nullptr;  // ambiguous
            }
            found = &c;
        }
    }
    return found;
}

const GeometryColumn* TableInfo::findGeometry(std::string_view column) const {
    const ColumnInfo* c = findColumn(column);
    if (c == nullptr) {
        return nullptr;
    }
    for (const auto& g : geometries) {
        if (g.name == c->name) {
            return &g;
        }
    }
    return nullptr;
}

int32_t companionTableExists(KV_Connection& connection, KV_ERROR& error, const char* table,
                             bool& exists) {
    Result r;
    // One the user may not read counts as absent, or it would spoil every query.
    const int32_t rc = execute(
        connection, error, "SELECT COALESCE(has_table_privilege(to_regclass($1), 'SELECT'), false)",
        {Param{std::string("public.") + table}}, false, r);
    exists = rc == KV_SUCCESS && isTrue(r.get(), 0, 0);
    return rc;
}

int32_t resolveTable(KV_Connection& connection, KV_ERROR& error, std::string_view name,
                     TableInfo& table) {
    const auto parts = splitTableName(name);
    if (!parts || parts->table.size() >= KV_MAX_NAME_LEN ||
        (parts->schema && parts->schema->size() >= KV_MAX_NAME_LEN)) {
        return setError(error, KV_INVALID_ARGUMENT);
    }
    Param schema{parts->schema.value_or(""), !parts->schema};
    Result r;
    int32_t rc = execute(
        connection, error,
        "SELECT c.oid, n.nspname, c.relname, pg_table_is_visible(c.oid)"
        " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f')"
        " AND c.relname::text IN ($2::text, lower($2::text))"
        " AND CASE WHEN $1::text IS NULL THEN pg_table_is_visible(c.oid)"
        "          ELSE n.nspname::text IN ($1::text, lower($1::text)) END"
        " ORDER BY c.relname::text = $2::text DESC, n.nspname::text = $1::text DESC LIMIT 1",
        {schema, Param{parts->table}}, false, r);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (PQntuples(r.get()) == 0) {
        return setError(error, KV_TABLE_NOT_FOUND);
    }
    table = TableInfo{};
    table.oid = static_cast<unsigned>(std::strtoul(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    table.schema = PQgetvalue(r.get(), 0, 1);
    table.name = PQgetvalue(r.get(), 0, 2);
    table.visible = isTrue(r.get(), 0, 3);
    const std::string oid = PQgetvalue(r.get(), 0, 0);

    bool registry = false;
    rc = companionTableExists(connection, error, "kova_registration", registry);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // The key: a one-column integer primary key, else the registered row-id column.
    const std::string registeredKey =
        registry ? " UNION ALL SELECT row_id_column::name, 2 FROM public.kova_registration"
                   " WHERE table_schema = $2::text AND table_name = $3::text"
                 : "";
    rc = execute(connection, error,
                 "SELECT a.attname, t.typname, a.atttypmod, a.attnotnull,"
                 " a.atthasdef OR a.attidentity <> '',"
                 " COALESCE((SELECT min(k.rank) FROM ("
                 "   SELECT pa.attname, 1 AS rank FROM pg_index i"
                 "   JOIN pg_attribute pa ON pa.attrelid = i.indrelid AND pa.attnum = i.indkey[0]"
                 "   WHERE i.indrelid = $1::oid AND i.indisprimary AND i.indnatts = 1"
                 "   AND pa.atttypid IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype)" +
                     registeredKey +
                     " ) k WHERE k.attname = a.attname), 0)"
                     " FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid"
                     " WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped"
                     " ORDER BY a.attnum",
                 registry ? std::vector<Param>{Param{oid}, Param{table.schema}, Param{table.name}}
                          : std::vector<Param>{Param{oid}},
                 false, r);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    int keyRow = -1, keyRank = 0;
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        const int rank = toInt(r.get(), i, 5);
        if (rank > 0 && (keyRank == 0 || rank < keyRank)) {
            keyRow = i, keyRank = rank;
        }
    }
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        ColumnInfo c;
        c.name = PQgetvalue(r.get(), i, 0);
        c.typeName = PQgetvalue(r.get(), i, 1);
        c.notNull = isTrue(r.get(), i, 3);
        c.hasDefault = isTrue(r.get(), i, 4);
        typeColumn(c, toInt(r.get(), i, 2));
        if (i == keyRow && c.kvType == KV_INTEGER_TYPE) {
            table.hasKey = true;
            table.keyByServer = c.hasDefault;
            table.columns.insert(table.columns.begin(), c);
        } else {
            table.columns.push_back(c);
        }
    }
    rc = execute(connection, error,
                 "SELECT f_geometry_column, srid, upper(type), coord_dimension"
                 " FROM geometry_columns WHERE f_table_schema::text = $1::text"
                 " AND f_table_name::text = $2::text",
                 {Param{table.schema}, Param{table.name}}, false, r);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        table.geometries.push_back(GeometryColumn{PQgetvalue(r.get(), i, 0), toInt(r.get(), i, 1),
                                                  PQgetvalue(r.get(), i, 2), toInt(r.get(), i, 3)});
    }
    return KV_SUCCESS;
}

std::string selectExpression(const ColumnInfo& c, const std::string& qualified, Wire& wire) {
    const std::string& t = c.typeName;
    if (t == "int2" || t == "int4" || t == "int8" || t == "float4" || t == "float8") {
        wire = t == "int2"     ? Wire::Int2
               : t == "int4"   ? Wire::Int4
               : t == "int8"   ? Wire::Int8
               : t == "float4" ? Wire::Float4
                               : Wire::Float8;
        return qualified;
    }
    if (t == "numeric") {
        switch (c.kvType) {
            case KV_SMALLINT_TYPE:
                wire = Wire::Int2;
                return qualified + "::int2";
            case KV_INTEGER_TYPE:
                wire = Wire::Int4;
                return qualified + "::int4";
            default:
                wire = Wire::Float8;
                return qualified + "::float8";
        }
    }
    if (t == "varchar" || t == "bpchar" || t == "text" || t == "name") {
        wire = Wire::Text;
        return qualified;
    }
    if (t == "date") {
        wire = Wire::Date;
        return qualified;
    }
    if (t == "timestamp" || t == "timestamptz") {
        wire = Wire::Date;
        return qualified + "::date";
    }
    if (t == "bytea") {
        wire = Wire::Bytea;
        return qualified;
    }
    if (t == "geometry") {
        wire = Wire::Geometry;
        return qualified;
    }
    wire = Wire::Text;
    return qualified + "::text";
}

}  // namespace kova
