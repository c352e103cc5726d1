// KV_table_*: column descriptions, permissions and statistics; query constructs; the
// registration record.
#include <cstdlib>
#include <cstring>

#include "platform/kovaclient/Catalog.h"
#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/Query.h"
#include "platform/kovaclient/SqlText.h"

#if KOVACLIENT_RELEASE >= 80
// known is set only once a registration row has been found, and KV_reginfo_is_multiversion reports
// true only when it is.
struct KV_RegInfo {
    bool known = false;
    bool multiversion = false;
};
#endif

using namespace kova;

extern "C" {

int32_t KV_table_get_permissions(KV_CONNECTION connection, const char* table,
                                 int32_t* permissions) {
    if (connection == nullptr || table == nullptr || permissions == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Connection& c = *connection;
    TableInfo info;
    // Each step runs only if the previous one succeeded, and the first failing code is returned.
    int32_t rc = resolveTable(c, c.error, table, info);
    Result r;
    if (rc == KV_SUCCESS) {
        // All four privileges come from one row, queried by the table's oid as $1.
        rc = execute(c, c.error,
                     "SELECT has_table_privilege($1::oid, 'SELECT'),"
                     " has_table_privilege($1::oid, 'INSERT'),"
                     " has_table_privilege($1::oid, 'UPDATE'),"
                     " has_table_privilege($1::oid, 'DELETE')",
                     {Param{std::to_string(info.oid)}}, false, r);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    const int32_t bits[] = {KV_SELECT_PRIVILEGE, KV_INSERT_PRIVILEGE, KV_UPDATE_PRIVILEGE,
                            KV_DELETE_PRIVILEGE};
    *permissions = 0;
    // PostgreSQL writes booleans as t or f, and the columns follow the order of bits: SELECT and
    // UPDATE true gives KV_SELECT_PRIVILEGE | KV_UPDATE_PRIVILEGE.
    for (int i = 0; i < 4; ++i) {
        if (PQgetvalue(r.get(), 0, i)[0] == 't') {
            *permissions |= bits[i];
        }
    }
    return KV_SUCCESS;
}

int32_t KV_table_describe(KV_CONNECTION connection, const char* table, int16_t* numColumns,
                          KV_COLUMN_DEF** columns) {
    if (connection == nullptr || table == nullptr || numColumns == nullptr || columns == nullptr) {
        return KV_INVALID_POINTER;
    }
    *numColumns = 0;
    *columns = nullptr;
    KV_Connection& c = *connection;
    TableInfo info;
    const int32_t rc = resolveTable(c, c.error, table, info);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Allocates one extra value-initialized entry past the last column; the array must be released
    // with KV_table_free_descriptions, which uses delete[].
    auto* defs = new KV_COLUMN_DEF[info.columns.size() + 1]();
    for (size_t i = 0; i < info.columns.size(); ++i) {
        const ColumnInfo& col = info.columns[i];
        copyText(defs[i].column_name, sizeof defs[i].column_name, col.name);
        defs[i].sde_type = col.kvType;
        defs[i].size = col.size;
        defs[i].decimal_digits = col.digits;
        defs[i].nulls_allowed = col.notNull ? 0 : 1;
#if KOVACLIENT_RELEASE >= 80
        // Only the first column can be the row id column, and only in a keyed table.
        defs[i].row_id_type = i == 0 && info.hasKey
                                  ? (info.keyByServer ? KV_ROWID_BY_SERVER : KV_ROWID_BY_USER)
                                  : KV_ROWID_NONE;
#endif
    }
    *numColumns = static_cast<int16_t>(info.columns.size());
    *columns = defs;
    return KV_SUCCESS;
}

void KV_table_free_descriptions(KV_COLUMN_DEF* columns) {
    delete[] columns;
}

int32_t KV_sql_construct_alloc(int32_t numTables, KV_SQL_CONSTRUCT** construct) {
    if (construct == nullptr) {
        return KV_INVALID_POINTER;
    }
    // Accepts 1 to 64 tables; each name buffer is zero-filled so it starts as an empty string, and
    // where starts null.
    if (numTables < 1 || numTables > 64) {
        return KV_INVALID_ARGUMENT;
    }
    auto* made = new KV_SQL_CONSTRUCT{numTables, new char*[numTables], nullptr};
    for (int32_t i = 0; i < numTables; ++i) {
        made->tables[i] = new char[KV_QUALIFIED_TABLE_NAME_LEN]();
    }
    *construct = made;
    return KV_SUCCESS;
}

// Frees each name buffer, then the pointer array, then the struct, using num_tables as the count;
// a null construct is ignored.
void KV_sql_construct_free(KV_SQL_CONSTRUCT* construct) {
    if (construct == nullptr) {
        return;
    }
    for (int32_t i = 0; i < construct->num_tables; ++i) {
        delete[] construct->tables[i];
    }
    delete[] construct->tables;
    delete construct;
}

int32_t KV_table_calculate_stats(KV_CONNECTION connection, const char* column, int32_t mask,
                                 const KV_SQL_CONSTRUCT* construct, int32_t maxDistinct,
                                 KV_STATS** stats) {
    if (connection == nullptr || column == nullptr || construct == nullptr || stats == nullptr) {
        return KV_INVALID_POINTER;
    }
    *stats = nullptr;
    KV_Connection& c = *connection;
    // A negative distinct limit is refused; 0 is allowed.
    if (maxDistinct < 0) {
        return setError(c.error, KV_INVALID_ARGUMENT);
    }
    std::vector<QueryTable> tables;
    int32_t rc = resolveTables(c, c.error, *construct, tables);
    Query q;
    if (rc == KV_SUCCESS) {
        rc = defineQuery(c, c.error, std::move(tables), {}, construct->where, q);
    }
    QueryColumn target;
    if (rc == KV_SUCCESS) {
        rc = resolveColumn(c, c.error, q.tables, column, true, target);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    const ColumnInfo& info = q.tables[target.table].info.columns[target.column];
    // Numeric means the type code lies between KV_SMALLINT_TYPE and KV_DOUBLE_TYPE, so this test
    // depends on the order of those codes.
    const bool numeric = info.kvType >= KV_SMALLINT_TYPE && info.kvType <= KV_DOUBLE_TYPE;
    // Min, max, average and deviation need a numeric column, while count and distinct work on any
    // type.
    if ((mask & (KV_STATS_MIN | KV_STATS_MAX | KV_STATS_AVERAGE | KV_STATS_STD_DEV)) && !numeric) {
        return setError(c.error, KV_COLUMN_TYPE);
    }
    // The column is qualified by its table and, when numeric, cast to float8 so every aggregate
    // comes back as a double.
    const std::string x = q.tables[target.table].info.quoted(c.pg) + "." +
                          quoteIdentifier(c.pg, info.name) + (numeric ? "::float8" : "");
    std::vector<Param> params;
    const std::string from = fromAndWhere(c, q, params);
    Result r;
    // Non-numeric columns get NULL::float8 in the numeric slots, so the result always has five
    // fields in the same positions; count(x) counts only non-null values.
    rc = execute(c, c.error,
                 "SELECT count(" + x + "), min(" + (numeric ? x : "NULL::float8") + "), max(" +
                     (numeric ? x : "NULL::float8") + "), avg(" + (numeric ? x : "NULL::float8") +
                     "), stddev_pop(" + (numeric ? x : "NULL::float8") + ")" + from,
                 params, false, r);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    auto* made = new KV_STATS{};
    // A null aggregate, as happens when no rows match, reads as 0.0.
    auto real = [&](int i) {
        return PQgetisnull(r.get(), 0, i) ? 0.0 : std::strtod(PQgetvalue(r.get(), 0, i), nullptr);
    };
    // Only the known statistic bits are kept in the returned mask.
    made->mask = mask & (KV_STATS_MIN | KV_STATS_MAX | KV_STATS_AVERAGE | KV_STATS_STD_DEV |
                         KV_STATS_COUNT | KV_STATS_DISTINCT);
    made->count = static_cast<int32_t>(std::strtol(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    made->min = real(1);
    made->max = real(2);
    made->average = real(3);
    made->std_dev = real(4);
    if (mask & KV_STATS_DISTINCT) {
        // Parameters are rebuilt from empty because the second statement numbers its placeholders
        // from $1 again.
        params.clear();
        const std::string distinctFrom = fromAndWhere(c, q, params);
        // The LIMIT of maxDistinct + 1 stops counting early, so a result above maxDistinct means
        // more values exist: with maxDistinct 10 and 50 distinct values the count is 11. The int64
        // cast keeps the sum from overflowing at INT32_MAX.
        rc = execute(c, c.error,
                     "SELECT count(*) FROM (SELECT v FROM (SELECT DISTINCT " + x + " AS v" +
                         distinctFrom + ") a WHERE v IS NOT NULL LIMIT " +
                         std::to_string(static_cast<int64_t>(maxDistinct) + 1) + ") d",
                     params, false, r);
        if (rc != KV_SUCCESS) {
            // The partly filled statistics are freed here, since the caller receives nothing on
            // failure.
            delete made;
            return rc;
        }
        made->num_distinct =
            static_cast<int32_t>(std::strtol(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    }
    *stats = made;
    return KV_SUCCESS;
}

void KV_table_free_stats(KV_STATS* stats) {
    delete stats;
}

#if KOVACLIENT_RELEASE >= 80
int32_t KV_reginfo_create(KV_REGINFO* reginfo) {
    if (reginfo == nullptr) {
        return KV_INVALID_POINTER;
    }
    *reginfo = new KV_RegInfo;
    return KV_SUCCESS;
}

void KV_reginfo_free(KV_REGINFO reginfo) {
    delete reginfo;
}

// The record is reset before any lookup, so a failed call leaves known false.
int32_t KV_registration_get_info(KV_CONNECTION connection, const char* table, KV_REGINFO reginfo) {
    if (connection == nullptr || table == nullptr || reginfo == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Connection& c = *connection;
    *reginfo = KV_RegInfo{};
    TableInfo info;
    int32_t rc = resolveTable(c, c.error, table, info);
    bool exists = false;
    if (rc == KV_SUCCESS) {
        // The registration table's presence is checked first, so a database without it reports
        // KV_NOT_REGISTERED instead of a query error.
        rc = companionTableExists(c, c.error, "kova_registration", exists);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (!exists) {
        return setError(c.error, KV_NOT_REGISTERED);
    }
    Result r;
    rc = execute(c, c.error,
                 "SELECT multiversion FROM public.kova_registration"
                 " WHERE table_schema = $1 AND table_name = $2",
                 {Param{info.schema}, Param{info.name}}, false, r);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Zero or several matching rows both count as not registered.
    if (PQntuples(r.get()) != 1) {
        return setError(c.error, KV_NOT_REGISTERED);
    }
    reginfo->known = true;
    reginfo->multiversion = PQgetvalue(r.get(), 0, 0)[0] == 't';
    return KV_SUCCESS;
}

int KV_reginfo_is_multiversion(KV_REGINFO reginfo) {
    // A null record, or one never filled by a successful lookup, reports false.
    return reginfo != nullptr && reginfo->known && reginfo->multiversion;
}
#endif

}  // extern "C"
