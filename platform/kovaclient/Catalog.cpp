/*
 * Resolves a table name, as a user gives it, to a TableInfo: its columns with library types, an
 * integer key, and its geometry layers with SRID, type, dimensions and whether they carry
 * annotation. resolveTable runs kTableSelect as a prepared statement, turns each row into a
 * ColumnInfo through typeColumn and notes the layers whose type modifier leaves something open.
 * readCompanions then reads only the registration, annotation and geometry_columns answers it
 * needs, in one executeAll batch. selectExpression later gives each column the expression to
 * select and the wire format its values come back in, following the type typeColumn chose.
 */
#include "platform/kovaclient/Catalog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/SqlText.h"

namespace kova {
namespace {

// Booleans come back in text form as "t" or "f"; libpq reads a null as an empty string, so a null
// counts as false.
bool isTrue(const PGresult* r, int row, int column) {
    return std::strcmp(PQgetvalue(r, row, column), "t") == 0;
}

// Gives 0 for a null value, which libpq reads as an empty string, and for non-numeric text.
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
        // A numeric type modifier is ((precision << 16) | scale) + 4. numeric(10,2) has 655366;
        // 655366 - 4 = 655362 gives precision 10 and scale 2. Below 4, such as -1 for a bare
        // numeric, precision and scale are both 0.
        const int precision = typmod >= 4 ? ((typmod - 4) >> 16) & 0xFFFF : 0;
        const int scale = typmod >= 4 ? (typmod - 4) & 0xFFFF : 0;
        c.digits = static_cast<int16_t>(scale);
        c.size = precision > 0 ? precision : 38;
        // Whole numbers of up to 4 digits become smallint and up to 9 digits integer.
        // numeric(10,0), any scale above 0, or no precision becomes double, with size 38 when
        // there is no precision.
        if (scale == 0 && precision > 0 && precision <= 4) {
            c.kvType = KV_SMALLINT_TYPE;
        } else if (scale == 0 && precision > 0 && precision <= 9) {
            c.kvType = KV_INTEGER_TYPE;
        } else {
            c.kvType = KV_DOUBLE_TYPE;
        }
    } else if (t == "varchar" || t == "bpchar") {
        c.kvType = KV_STRING_TYPE;
        // varchar(n) and char(n) carry n + 4, so varchar(50) has 54 and gives size 50; -1, meaning
        // no length, gives kUnboundedStringSize.
        c.size = typmod > 4 ? typmod - 4 : kUnboundedStringSize;
    } else if (t == "text" || t == "name") {
        c.kvType = KV_STRING_TYPE, c.size = t == "name" ? 63 : kUnboundedStringSize;
    } else if (t == "bytea") {
        c.kvType = KV_BLOB_TYPE;
    } else if (t == "date" || t == "timestamp" || t == "timestamptz") {
        // Timestamps count as dates; selectExpression casts them to date.
        c.kvType = KV_DATE_TYPE, c.size = 8;
    } else if (t == "geometry") {
        c.kvType = KV_SHAPE_TYPE;
    } else {
        c.kvType = KV_OTHER_TYPE;
    }
}

// The table, whether the companion tables may be read, and one row per column with its
// type, whether it alone is the integer primary key, and, for a layer, what its type
// modifier says. A table without columns still gives one row, its column fields null.
// Layers are the columns geometry_columns lists; that view is costly (it reads every
// constraint of the database), so it is asked only for what the modifier leaves open.
const char* const kTableSelect =
    "WITH t AS (SELECT c.oid, n.nspname, c.relname, c.relnamespace,"
    " pg_table_is_visible(c.oid) AS visible"
    " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
    " WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f')"
    // The comparison as names lets the catalog's index find the candidates.
    " AND c.relname IN ($2::name, lower($2::text)::name)"
    " AND c.relname::text IN ($2::text, lower($2::text))"
    " AND CASE WHEN $1::text IS NULL THEN pg_table_is_visible(c.oid)"
    "          ELSE n.nspname::text IN ($1::text, lower($1::text)) END"
    " ORDER BY c.relname::text = $2::text DESC, n.nspname::text = $1::text DESC LIMIT 1)"
    " SELECT t.oid, t.nspname, t.relname, t.visible,"
    " COALESCE(has_table_privilege(to_regclass('public.kova_registration'), 'SELECT'), false),"
    " COALESCE(has_table_privilege(to_regclass('public.kova_annotation'), 'SELECT'), false),"
    " a.attname, ty.typname, a.atttypmod, a.attnotnull, a.atthasdef OR a.attidentity <> '',"
    " EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = t.oid AND i.indisprimary"
    "   AND i.indnatts = 1 AND i.indkey[0] = a.attnum"
    "   AND a.atttypid IN ('int2'::regtype, 'int4'::regtype, 'int8'::regtype)),"
    " l.layer, CASE WHEN l.layer THEN postgis_typmod_srid(a.atttypmod) END,"
    " CASE WHEN l.layer THEN replace(replace(upper(postgis_typmod_type(a.atttypmod)),"
    "   'ZM', ''), 'Z', '') END,"
    " CASE WHEN l.layer THEN postgis_typmod_dims(a.atttypmod) END"
    " FROM t LEFT JOIN pg_attribute a"
    "   ON a.attrelid = t.oid AND a.attnum > 0 AND NOT a.attisdropped"
    " LEFT JOIN pg_type ty ON ty.oid = a.atttypid"
    " LEFT JOIN LATERAL (SELECT ty.typname = 'geometry' AND t.relname <> 'raster_columns'"
    "   AND NOT pg_is_other_temp_schema(t.relnamespace)"
    "   AND has_table_privilege(t.oid, 'SELECT') AS layer) l ON true"
    " ORDER BY a.attnum";

// Positions in a kTableSelect row, in the order the query selects them, so the enum and the query
// must change together.
enum TableField {
    kOid,
    kSchema,
    kName,
    kVisible,
    kRegistrationReadable,
    kAnnotationReadable,
    kColumn,
    kType,
    kTypmod,
    kNotNull,
    kHasDefault,
    kPrimaryKey,
    kLayer,
    kSrid,
    kGeometryType,
    kDimensions
};

// The modifier settles a layer's type, SRID and dimensions unless it leaves one open;
// geometry_columns then reads them from the column's constraints.
bool settledByModifier(const PGresult* r, int row) {
    // Settled needs dimensions present, a nonzero SRID and a type more specific than GEOMETRY. A
    // column whose modifier gives SRID 0 or type GEOMETRY is asked of geometry_columns instead.
    return !PQgetisnull(r, row, kDimensions) && toInt(r, row, kSrid) != 0 &&
           std::strcmp(PQgetvalue(r, row, kGeometryType), "GEOMETRY") != 0;
}

// What the second round trip, when one is needed, answers: the registered row-id
// column, which layers carry annotation, and the layers the modifier left open.
int32_t readCompanions(KV_Connection& connection, KV_ERROR& error, bool registration,
                       bool annotation, const std::vector<std::string>& unsettled, TableInfo& table,
                       std::string& registeredKey) {
    std::vector<Command> commands;
    // Each At index is the command's position in the batch, or -1 when that command is left out.
    const int registrationAt = registration ? static_cast<int>(commands.size()) : -1;
    if (registration) {
        commands.emplace_back(
            "SELECT row_id_column FROM public.kova_registration"
            " WHERE table_schema = $1::text AND table_name = $2::text",
            std::vector<Param>{Param{table.schema}, Param{table.name}});
    }
    const int annotationAt =
        annotation && !table.geometries.empty() ? static_cast<int>(commands.size()) : -1;
    if (annotationAt >= 0) {
        // The single row holds true, then one boolean per layer. With two layers the parameters
        // are schema, table, $3 and $4, so result column i + 1 answers layer i.
        Command exists("SELECT true", {Param{table.schema}, Param{table.name}});
        for (const auto& g : table.geometries) {
            exists.params.push_back(Param{g.name});
            exists.sql +=
                ", EXISTS (SELECT 1 FROM public.kova_annotation WHERE"
                " table_schema = $1 AND table_name = $2 AND column_name = $" +
                std::to_string(exists.params.size()) + ")";
        }
        commands.push_back(std::move(exists));
    }
    const int layersAt = unsettled.empty() ? -1 : static_cast<int>(commands.size());
    if (layersAt >= 0) {
        commands.emplace_back(
            "SELECT f_geometry_column, srid, upper(type), coord_dimension"
            " FROM geometry_columns WHERE f_table_schema::text = $1::text"
            " AND f_table_name::text = $2::text",
            std::vector<Param>{Param{table.schema}, Param{table.name}});
    }
    // Nothing to ask, so no round trip is made.
    if (commands.empty()) {
        return KV_SUCCESS;
    }
    const int32_t rc = executeAll(connection, error, commands);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (registrationAt >= 0) {
        const PGresult* r = commands[registrationAt].result.get();
        // No registration row, or a null column, leaves registeredKey empty.
        if (PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)) {
            registeredKey = PQgetvalue(r, 0, 0);
        }
    }
    // Read before the layers block, so layers rebuilt from geometry_columns keep the annotated
    // flag set here.
    if (annotationAt >= 0) {
        const PGresult* r = commands[annotationAt].result.get();
        for (size_t i = 0; i < table.geometries.size(); ++i) {
            table.geometries[i].annotated = isTrue(r, 0, static_cast<int>(i) + 1);
        }
    }
    if (layersAt >= 0) {
        const PGresult* r = commands[layersAt].result.get();
        std::vector<GeometryColumn> settled;
        // Rebuilt in the table's column order. A settled layer is kept as it was, and an open one
        // is replaced by every geometry_columns row of its name, so an open layer that the view
        // does not list is dropped.
        for (auto& g : table.geometries) {
            const bool open =
                std::find(unsettled.begin(), unsettled.end(), g.name) != unsettled.end();
            for (int i = 0; open && i < PQntuples(r); ++i) {
                if (g.name == PQgetvalue(r, i, 0)) {
                    settled.push_back(GeometryColumn{g.name, toInt(r, i, 1), PQgetvalue(r, i, 2),
                                                     toInt(r, i, 3), g.annotated});
                }
            }
            if (!open) {
                settled.push_back(g);
            }
        }
        table.geometries = std::move(settled);
    }
    return KV_SUCCESS;
}

}  // namespace

std::string TableInfo::quoted(PGconn* pg) const {
    return quoteIdentifier(pg, schema) + "." + quoteIdentifier(pg, name);
}

std::string TableInfo::listedName() const {
    // Tables visible on the search path are listed bare, others with their schema.
    return visible ? name : schema + "." + name;
}

const ColumnInfo* TableInfo::findColumn(std::string_view column) const {
    // Exact match comes first. Failing that, a case-insensitive match counts only when a single
    // column gives it: with Name and NAME, asking for NAME finds it exactly, but asking for name
    // finds nothing.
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
    // Goes through findColumn, so layers follow the same case rules; a column that is not a layer
    // gives nullptr.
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
    // A failed query or a missing table counts as absent, since to_regclass answers null and
    // COALESCE turns that to false, while rc still tells the caller that the query failed.
    exists = rc == KV_SUCCESS && isTrue(r.get(), 0, 0);
    return rc;
}

int32_t resolveTable(KV_Connection& connection, KV_ERROR& error, std::string_view name,
                     TableInfo& table) {
    // Names at or past KV_MAX_NAME_LEN are refused before any query runs.
    const auto parts = splitTableName(name);
    if (!parts || parts->table.size() >= KV_MAX_NAME_LEN ||
        (parts->schema && parts->schema->size() >= KV_MAX_NAME_LEN)) {
        return setError(error, KV_INVALID_ARGUMENT);
    }
    // Without a schema the parameter is sent as null, which makes kTableSelect take only tables
    // visible on the search path.
    Param schema{parts->schema.value_or(""), !parts->schema};
    std::vector<Command> lookup(1);
    // The query takes the name as given or lower-cased, prefers the exact spelling and then the
    // exact schema, and returns one table.
    lookup[0] = Command(kTableSelect, {schema, Param{parts->table}});
    lookup[0].preparedName = "kv_table";  // planning it costs more than running it
    int32_t rc = executeAll(connection, error, lookup);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    const PGresult* rows = lookup[0].result.get();
    // No rows means no table; a table without columns still gives one row through the left joins.
    if (PQntuples(rows) == 0) {
        return setError(error, KV_TABLE_NOT_FOUND);
    }
    TableInfo found;
    // The table fields are the same on every row, so row 0 gives them.
    found.oid = static_cast<unsigned>(std::strtoul(PQgetvalue(rows, 0, kOid), nullptr, 10));
    found.schema = PQgetvalue(rows, 0, kSchema);
    found.name = PQgetvalue(rows, 0, kName);
    found.visible = isTrue(rows, 0, kVisible);
    std::vector<ColumnInfo> columns;
    std::vector<std::string> unsettled;
    int primaryRow = -1;
    for (int i = 0; i < PQntuples(rows); ++i) {
        if (PQgetisnull(rows, i, kColumn)) {
            continue;  // a table without columns
        }
        ColumnInfo c;
        c.name = PQgetvalue(rows, i, kColumn);
        c.typeName = PQgetvalue(rows, i, kType);
        c.notNull = isTrue(rows, i, kNotNull);
        c.hasDefault = isTrue(rows, i, kHasDefault);
        typeColumn(c, toInt(rows, i, kTypmod));
        if (isTrue(rows, i, kPrimaryKey)) {
            // This is an index into columns, not into the result, since it is taken before this
            // column is pushed.
            primaryRow = static_cast<int>(columns.size());
        }
        if (isTrue(rows, i, kLayer)) {
            found.geometries.push_back(GeometryColumn{c.name, toInt(rows, i, kSrid),
                                                      PQgetvalue(rows, i, kGeometryType),
                                                      toInt(rows, i, kDimensions)});
            if (!settledByModifier(rows, i)) {
                unsettled.push_back(c.name);
            }
        }
        columns.push_back(std::move(c));
    }
    std::string registeredKey;
    rc = readCompanions(connection, error, isTrue(rows, 0, kRegistrationReadable),
                        isTrue(rows, 0, kAnnotationReadable), unsettled, found, registeredKey);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // The key: a one-column integer primary key, else the registered row-id column.
    int keyRow = primaryRow;
    // The registered column is used only when no primary key was found, and it is matched with its
    // case.
    for (size_t i = 0; keyRow < 0 && !registeredKey.empty() && i < columns.size(); ++i) {
        if (columns[i].name == registeredKey) {
            keyRow = static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        // Only a column of KV_INTEGER_TYPE becomes the key: int4, int8 or whole numeric of up to 9
        // digits; an int2 key maps to KV_SMALLINT_TYPE and is not taken. The key moves to the
        // front of columns and counts as filled by the server when it has a default or identity.
        if (static_cast<int>(i) == keyRow && columns[i].kvType == KV_INTEGER_TYPE) {
            found.hasKey = true;
            found.keyByServer = columns[i].hasDefault;
            found.columns.insert(found.columns.begin(), columns[i]);
        } else {
            found.columns.push_back(columns[i]);
        }
    }
    // Assigned only here, so any failing return leaves the caller's table as it was.
    table = std::move(found);
    return KV_SUCCESS;
}

// Each choice follows typeColumn. Numeric columns are cast to the int2, int4 or float8 whose wire
// form matches their kvType, timestamps are cast to date, and any type not listed is cast to text.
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
