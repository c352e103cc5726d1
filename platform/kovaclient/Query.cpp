/*
 * Builds parameterized SQL select statements from caller table names, column references, a where
 * clause and spatial filters. resolveTables turns names into catalog TableInfo. resolveColumn maps
 * each reference to a table index, a column index and a select expression. defineQuery combines
 * these with the where clause into a Query and picks the annotation column. fromAndWhere then
 * emits FROM, with lateral joins for ENTITY and annotation, and WHERE; selectStatement puts the
 * column list in front. Values go into the caller's params vector as numbered $n placeholders, so
 * the parameter order must follow the order in which the SQL text is built.
 */
#include "platform/kovaclient/Query.h"

#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/SpatialFilter.h"
#include "platform/kovaclient/SqlText.h"

namespace kova {
namespace {

// Answers the 1-based placeholder of the value just appended: with two params already held, the
// new one becomes "$3". Numbering stays right only while every parameter of one statement goes
// through the same vector.
std::string placeholder(std::vector<Param>& params, Param p) {
    params.push_back(std::move(p));
    return "$" + std::to_string(params.size());
}

// The case-insensitive scan matches "entity" at any position, even inside a longer word or a
// literal, and that is enough to add the ENTITY laterals. Clauses shorter than six characters
// never match.
bool mentionsEntity(std::string_view where) {
    for (size_t i = 0; i + 6 <= where.size(); ++i) {
        if (equalsIgnoringCase(where.substr(i, 6), "entity")) {
            return true;
        }
    }
    return false;
}

// "<column>.ENTITY" in where clauses: a lateral row named after each spatial column.
std::string entityLaterals(PGconn* pg, const QueryTable& t) {
    std::string out;
    for (const auto& g : t.info.geometries) {
        if (g.name == t.info.name) {
            continue;  // the alias would hide the table itself
        }
        const std::string col = t.info.quoted(pg) + "." + quoteIdentifier(pg, g.name);
        // The value is a bit set: 0 for null or empty, 1 for points, 4 for simple lines, 2 for
        // other lines, 8 for any other dimension, plus 256 for MULTI types and collections. A
        // non-simple MULTILINESTRING gives 2 + 256 = 258. The lateral takes the geometry column's
        // name as its alias, so "<column>.entity" reads this value.
        out += " CROSS JOIN LATERAL (SELECT CASE WHEN " + col + " IS NULL OR ST_IsEmpty(" + col +
               ") THEN 0 ELSE (CASE ST_Dimension(" + col +
               ") WHEN 0 THEN 1 WHEN 1 THEN"
               " (CASE WHEN ST_IsSimple(" +
               col +
               ") THEN 4 ELSE 2 END) ELSE 8 END)"
               " + (CASE WHEN GeometryType(" +
               col + ") LIKE 'MULTI%' OR GeometryType(" + col +
               ") LIKE 'GEOMETRYCOLLECTION%' THEN 256 ELSE 0 END) END AS entity) AS " +
               quoteIdentifier(pg, g.name);
    }
    return out;
}

std::string annotationLateral(PGconn* pg, const Query& q, std::vector<Param>& params) {
    const QueryTable& t = q.tables[q.annotation.table];
    const std::string key = t.info.quoted(pg) + "." + quoteIdentifier(pg, t.info.columns[0].name);
    // The left join keeps features with no annotation, and LIMIT 1 takes at most one annotation
    // row per feature. The row is matched on the table's first column, which findAnnotation allows
    // only when hasKey is set. The three parameters must be added while params is being built for
    // this same statement.
    return " LEFT JOIN LATERAL (SELECT a.level, a.symbol, a.text_height, a.gap_ratio,"
           " a.x_offset, a.y_offset, a.text, a.placement FROM public.kova_annotation a"
           " WHERE a.table_schema = " +
           placeholder(params, Param{t.info.schema}) +
           " AND a.table_name = " + placeholder(params, Param{t.info.name}) +
           " AND a.column_name = " + placeholder(params, Param{q.annotation.layerColumn}) +
           " AND a.row_id = " + key + " LIMIT 1) AS kv_anno ON true";
}

// The first geometry column selected carries the annotation when its layer has some.
void findAnnotation(Query& q) {
    for (size_t i = 0; i < q.columns.size(); ++i) {
        const QueryColumn& col = q.columns[i];
        if (col.wire != Wire::Geometry) {
            continue;
        }
        const TableInfo& info = q.tables[col.table].info;
        const std::string& name = info.columns[col.column].name;
        const GeometryColumn* g = info.findGeometry(name);
        if (info.hasKey && g != nullptr && g->annotated) {
            q.annotation = QueryAnnotation{static_cast<int>(i), col.table, name};
        }
        // Returning after the first geometry column ends the search whether or not that column was
        // annotated, so a later annotated geometry never carries annotation and annotation.column
        // stays -1.
        return;
    }
}

bool sameTable(std::string_view reference, const QueryTable& t) {
    // A reference matches by the name as given, the bare table name or schema.table, all ignoring
    // case: "PUBLIC.Roads" matches roads in schema public.
    return equalsIgnoringCase(reference, t.given) || equalsIgnoringCase(reference, t.info.name) ||
           equalsIgnoringCase(reference, t.info.schema + "." + t.info.name);
}

}  // namespace

const QueryTable* findQueryTable(const std::vector<QueryTable>& tables, std::string_view name) {
    // The first match in order wins, so when two tables share a bare name the earlier one is
    // chosen. The pointer is valid only while the vector is not changed.
    for (const auto& t : tables) {
        if (sameTable(name, t)) {
            return &t;
        }
    }
    return nullptr;
}

int32_t resolveTables(KV_Connection& c, KV_ERROR& error, const std::vector<std::string>& names,
                      std::vector<QueryTable>& tables) {
    // Because tables is cleared first, on failure it holds only the tables resolved before the
    // failing name.
    tables.clear();
    if (names.empty()) {
        return setError(error, KV_INVALID_ARGUMENT);
    }
    for (const auto& name : names) {
        QueryTable t;
        t.given = name;
        const int32_t rc = resolveTable(c, error, name, t.info);
        if (rc != KV_SUCCESS) {
            return rc;
        }
        tables.push_back(std::move(t));
    }
    return KV_SUCCESS;
}

int32_t resolveTables(KV_Connection& c, KV_ERROR& error, const KV_SQL_CONSTRUCT& construct,
                      std::vector<QueryTable>& tables) {
    if (construct.num_tables < 1 || construct.tables == nullptr) {
        return setError(error, KV_INVALID_ARGUMENT);
    }
    std::vector<std::string> names;
    // Every entry is checked for null before any catalog lookup, so a construct with a null name
    // does no lookup at all.
    for (int32_t i = 0; i < construct.num_tables; ++i) {
        if (construct.tables[i] == nullptr) {
            return setError(error, KV_INVALID_POINTER);
        }
        names.emplace_back(construct.tables[i]);
    }
    return resolveTables(c, error, names, tables);
}

int32_t resolveColumn(KV_Connection& c, KV_ERROR& error, const std::vector<QueryTable>& tables,
                      std::string_view reference, bool allowFid, QueryColumn& out) {
    // The split is at the last dot: "s.t.col" gives owner "s.t" and name "col". ".col" fails
    // because of the empty owner, and "t." fails because of the empty name.
    const size_t dot = reference.rfind('.');
    const std::string_view name =
        dot == std::string_view::npos ? reference : reference.substr(dot + 1);
    const std::string_view owner = dot == std::string_view::npos ? "" : reference.substr(0, dot);
    if (name.empty() || (dot != std::string_view::npos && owner.empty())) {
        return setError(error, KV_INVALID_ARGUMENT);
    }
    out = QueryColumn{};
    bool found = false;
    // Tables are searched in order, and the first hit stops the search, so an unqualified name
    // found in several tables resolves to the first of them.
    for (size_t i = 0; i < tables.size() && !found; ++i) {
        const TableInfo& info = tables[i].info;
        const bool rowId =
            equalsIgnoringCase(name, "KV_ROW_ID") && (owner.empty() || sameTable(owner, tables[i]));
        const bool fid = allowFid && equalsIgnoringCase(name, "fid") && info.findGeometry(owner);
        if (rowId || fid) {
            // KV_ROW_ID, and with allowFid a "<geometry>.fid", both select column 0, the key. A
            // table without a key fails at once with KV_NO_ROW_ID instead of letting later tables
            // be tried.
            if (!info.hasKey) {
                return setError(error, KV_NO_ROW_ID);
            }
            out.table = i, out.column = 0, found = true;
        } else if (owner.empty() || sameTable(owner, tables[i])) {
            if (const ColumnInfo* col = info.findColumn(name)) {
                out.table = i, out.column = static_cast<size_t>(col - info.columns.data()),
                found = true;
            }
        }
    }
    if (!found) {
        return setError(error, KV_COLUMN_NOT_FOUND);
    }
    const TableInfo& info = tables[out.table].info;
    const ColumnInfo& chosen = info.columns[out.column];
    out.expression = selectExpression(
        chosen, info.quoted(c.pg) + "." + quoteIdentifier(c.pg, chosen.name), out.wire);
    // srid stays 0 unless the chosen column is a geometry column.
    if (const GeometryColumn* g = info.findGeometry(chosen.name)) {
        out.srid = g->srid;
    }
    return KV_SUCCESS;
}

int32_t defineQuery(KV_Connection& c, KV_ERROR& error, std::vector<QueryTable> tables,
                    const std::vector<std::string>& columns, const char* where, Query& query) {
    Query q;
    q.tables = std::move(tables);
    if (where != nullptr) {
        q.where = where;
    }
    // A null where leaves the clause empty. It must still pass the parentheses check, and the
    // connection must use standard-conforming strings.
    if (!whereStaysInside(q.where) || !usesStandardStrings(c.pg)) {
        return setError(error, KV_INVALID_WHERE);
    }
    if (columns.size() > KV_MAX_QUERY_COLUMNS) {
        return setError(error, KV_INVALID_ARGUMENT);
    }
    for (const auto& reference : columns) {
        QueryColumn col;
        const int32_t rc = resolveColumn(c, error, q.tables, reference, false, col);
        if (rc != KV_SUCCESS) {
            return rc;
        }
        q.columns.push_back(std::move(col));
    }
    findAnnotation(q);
    // query is assigned only on success, so on any error the caller's query is left as it was.
    query = std::move(q);
    return KV_SUCCESS;
}

std::string fromAndWhere(KV_Connection& c, const Query& q, std::vector<Param>& params) {
    const bool entity = mentionsEntity(q.where);
    std::string sql = " FROM ";
    for (size_t i = 0; i < q.tables.size(); ++i) {
        sql += (i ? ", " : "") + q.tables[i].info.quoted(c.pg);
        if (entity) {
            // Each table's laterals follow its name directly, so they can refer to it before the
            // next comma-separated table.
            sql += entityLaterals(c.pg, q.tables[i]);
        }
        if (q.annotation.column >= 0 && q.annotation.table == i) {
            sql += annotationLateral(c.pg, q, params);
        }
    }
    std::vector<std::string> conditions;
    if (!q.where.empty()) {
        conditions.push_back("(" + q.where + ")");
    }
    if (q.byRowId) {
        const TableInfo& info = q.tables[0].info;
        // The row id is passed as a text parameter and compared with the first table's key column.
        conditions.push_back(info.quoted(c.pg) + "." + quoteIdentifier(c.pg, info.columns[0].name) +
                             " = " + placeholder(params, Param{std::to_string(q.rowId)}));
    }
    std::string spatial;
    for (const auto& f : q.filters) {
        const std::string bytes = placeholder(params, Param{f.ewkb, false, true});
        std::string shape = "ST_GeomFromEWKB(" + bytes + "::bytea)";
        // The search shape is transformed to the column's SRID only when both SRIDs are known and
        // differ: shapeSrid 4326 against a 3857 column wraps it in ST_Transform(..., 3857).
        if (f.shapeSrid != 0 && f.srid != 0 && f.shapeSrid != f.srid) {
            shape = "ST_Transform(" + shape + ", " + std::to_string(f.srid) + ")";
        }
        const auto condition = spatialCondition(f.method, f.geometry, shape, f.truth);
        // A filter whose method gives no condition contributes false. Under AND that removes every
        // row; under OR it removes nothing.
        spatial += (spatial.empty() ? "" : (q.allFiltersMustMatch ? " AND " : " OR ")) +
                   condition.value_or("false");
    }
    if (!spatial.empty()) {
        conditions.push_back("(" + spatial + ")");
    }
    // With no conditions at all, no WHERE is written.
    for (size_t i = 0; i < conditions.size(); ++i) {
        sql += (i ? " AND " : " WHERE ") + conditions[i];
    }
    return sql;
}

std::string selectStatement(KV_Connection& c, const Query& q, std::vector<Param>& params) {
    std::string sql = "SELECT ";
    for (size_t i = 0; i < q.columns.size(); ++i) {
        sql += (i ? ", " : "") + q.columns[i].expression;
    }
    // The eight hidden annotation columns follow the caller's columns, in the order the annotation
    // lateral selects them.
    if (q.annotation.column >= 0) {
        sql +=
            ", kv_anno.level::int4, kv_anno.symbol::int4, kv_anno.text_height::float8,"
            " kv_anno.gap_ratio::float8, kv_anno.x_offset::float8, kv_anno.y_offset::float8,"
            " kv_anno.text::text, kv_anno.placement";
    }
    // The select list adds no parameters, so all placeholders come from fromAndWhere, numbered on
    // from whatever params already holds.
    return sql + fromAndWhere(c, q, params);
}

}  // namespace kova
