// KV_stream_* editing: insert, update, delete and fetch one row by its row id, and the
// caller's own statements.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/SqlText.h"
#include "platform/kovaclient/Stream.h"

namespace kova {
namespace {

// Records the code in the stream's own error record and hands back what setError returns, so
// callers can return its result directly.
int32_t fail(KV_Stream& s, int32_t code) {
    return setError(s.error, code);
}

// Resolves the table and the short column names of an insert or update.
int32_t defineEdit(KV_Stream& s, Statement statement, const char* table, int16_t numColumns,
                   const char* const* columns, int32_t rowId) {
    // Ends whatever the stream was running before any argument is checked, so even a refused
    // definition leaves the earlier statement closed.
    KV_stream_close(&s, 1);
    if (table == nullptr || columns == nullptr) {
        return fail(s, KV_INVALID_POINTER);
    }
    if (numColumns < 1 || numColumns > KV_MAX_QUERY_COLUMNS) {
        return fail(s, KV_INVALID_ARGUMENT);
    }
    // Everything is built in a local Edit and moved into the stream only when all checks pass, so
    // a failure part way leaves s.edit and s.statement untouched by this call.
    Edit edit;
    int32_t rc =
        resolveTables(*s.connection, s.error, std::vector<std::string>{table}, edit.tables);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // resolveTables was given exactly one name, so the first entry is the table being edited.
    const TableInfo& info = edit.tables[0].info;
    // An update finds its row through the key column in its WHERE clause, so a table without one
    // is refused; inserts need no key.
    if (statement == Statement::Update && !info.hasKey) {
        return fail(s, KV_NO_ROW_ID);
    }
    for (int16_t i = 0; i < numColumns; ++i) {
        if (columns[i] == nullptr) {
            return fail(s, KV_INVALID_POINTER);
        }
        QueryColumn column;
        rc = resolveColumn(*s.connection, s.error, edit.tables, columns[i], false, column);
        if (rc != KV_SUCCESS) {
            return rc;
        }
        // Stores the column's index into the table's columns, which executeEdit and
        // KV_stream_set_shape use to reach its ColumnInfo.
        edit.columns.push_back(column.column);
    }
    // Every value starts Unset: an insert then writes DEFAULT for it and an update leaves that
    // column out of its SET list.
    edit.values.assign(edit.columns.size(), EditValue{});
    // Inserts pass 0 here; only updates read rowId.
    edit.rowId = rowId;
    s.edit = std::move(edit);
    s.statement = statement;
    return KV_SUCCESS;
}

EditValue nullValue() {
    EditValue v;
    v.kind = EditValue::Kind::Null;
    return v;
}

EditValue textValue(std::string text, EditValue::Kind kind = EditValue::Kind::Text) {
    EditValue v;
    v.kind = kind;
    v.text = std::move(text);
    return v;
}

// Column numbers are 1-based and map to values[column - 1]: with three columns defined, 3 reaches
// values[2], while 0 or 4 is refused. Only a defined insert or update has values to set.
int32_t editValue(KV_Stream& s, int16_t column, EditValue*& value) {
    if (s.statement != Statement::Insert && s.statement != Statement::Update) {
        return fail(s, KV_STREAM_STATE);
    }
    if (column < 1 || static_cast<size_t>(column) > s.edit.values.size()) {
        return fail(s, KV_INVALID_ARGUMENT);
    }
    value = &s.edit.values[column - 1];
    return KV_SUCCESS;
}

// The value as statement text: a placeholder, NULL or DEFAULT.
std::string valueText(const TableInfo& info, const ColumnInfo& column, const EditValue& v,
                      std::vector<Param>& params) {
    // Appends the parameter and names it by the count after the push, so the first becomes $1; the
    // text must therefore be assembled in the same order the values are visited.
    auto placeholder = [&](Param p) {
        params.push_back(std::move(p));
        return "$" + std::to_string(params.size());
    };
    switch (v.kind) {
        case EditValue::Kind::Unset:
            return "DEFAULT";
        case EditValue::Kind::Null:
            return "NULL";
        case EditValue::Kind::Text:
            return placeholder(Param{v.text});
        // The shape travels as extended WKB in a parameter, cast to bytea and turned into a
        // geometry on the server.
        case EditValue::Kind::Shape: {
            // g is null when the target column has no geometry record, and then the shape is sent
            // without reprojection or fitting.
            const GeometryColumn* g = info.findGeometry(column.name);
            std::string shape =
                "ST_GeomFromEWKB(" + placeholder(Param{v.text, false, true}) + "::bytea)";
            const int32_t srid = g ? g->srid : 0;
            // Reprojects only when both the shape and the column carry a nonzero SRID and they
            // differ: a shape in 100 bound for a column in 200 becomes ST_Transform(..., 200); a
            // zero on either side leaves it as sent.
            if (v.shapeSrid != 0 && srid != 0 && v.shapeSrid != srid) {
                shape = "ST_Transform(" + shape + ", " + std::to_string(srid) + ")";
            }
            if (g != nullptr) {
                // Fit the shape to the column's declared dimensions and kind.
                const bool measured = !g->type.empty() && g->type.back() == 'M';
                // Picks the forcing function from the column's dimension count, with a type ending
                // in M choosing the measured form: three dimensions with POINTM gives ST_Force3DM,
                // three with POINT gives ST_Force3DZ, and anything other than 3 or 4 gives
                // ST_Force2D.
                const char* force = g->dimensions == 4 ? "ST_Force4D"
                                    : g->dimensions == 3
                                        ? (measured ? "ST_Force3DM" : "ST_Force3DZ")
                                        : "ST_Force2D";
                shape = std::string(force) + "(" + shape + ")";
                // rfind at position 0 is a prefix test, so types such as MULTIPOLYGON get ST_Multi
                // wrapped outermost.
                if (g->type.rfind("MULTI", 0) == 0) {
                    shape = "ST_Multi(" + shape + ")";
                }
            }
            return shape;
        }
        case EditValue::Kind::Bound: {
            // The bound variables are read only now, when the statement is built, so the caller's
            // value and indicator must still hold valid data when the stream executes.
            if (v.indicator == nullptr || *v.indicator == KV_IS_NULL) {
                return "NULL";
            }
            // 40 characters is more than the longest %d or %.17g output.
            char text[40];
            switch (v.boundKind) {
                case KV_BIND_INT16:
                    std::snprintf(text, sizeof text, "%d", *static_cast<const int16_t*>(v.bound));
                    break;
                case KV_BIND_INT32:
                    std::snprintf(text, sizeof text, "%d", *static_cast<const int32_t*>(v.bound));
                    break;
                // Only the three kinds accepted by KV_stream_bind_input_column get here, so the
                // default case is KV_BIND_DOUBLE.
                default: {
                    const double d = *static_cast<const double*>(v.bound);
                    // Non-finite values are spelled the way PostgreSQL reads them in text; %.17g
                    // gives enough digits for a finite double to read back unchanged.
                    if (std::isnan(d)) {
                        std::snprintf(text, sizeof text, "NaN");
                    } else if (std::isinf(d)) {
                        std::snprintf(text, sizeof text, d > 0 ? "Infinity" : "-Infinity");
                    } else {
                        std::snprintf(text, sizeof text, "%.17g", d);
                    }
                }
            }
            // Bound numbers go to the server as text parameters like any other value.
            return placeholder(Param{text});
        }
    }
    return "NULL";
}

// PQcmdTuples gives the affected row count as text; "0" means no row had the id and becomes
// KV_ROW_NOT_FOUND, while any other text counts as success.
int32_t affectedOne(KV_Stream& s, const Result& r) {
    return std::strcmp(PQcmdTuples(r.get()), "0") == 0 ? fail(s, KV_ROW_NOT_FOUND) : KV_SUCCESS;
}

}  // namespace

int32_t executeEdit(KV_Stream& s) {
    KV_Connection& c = *s.connection;
    Edit& e = s.edit;
    std::vector<Param> params;
    std::string sql;
    // The caller's own statement is sent as written, with no parameters.
    if (s.statement == Statement::Sql) {
        sql = e.sql;
    } else {
        const TableInfo& info = e.tables[0].info;
        // The key is always the first column of a keyed table; an unkeyed table leaves it empty
        // and it is used only where hasKey holds or for updates, which defineEdit refused without
        // a key.
        const std::string key = info.hasKey ? quoteIdentifier(c.pg, info.columns[0].name) : "";
        if (s.statement == Statement::Insert) {
            std::string names, values;
            // Names and values are appended in the same column order, which also fixes the $n
            // numbering of any parameters valueText adds.
            for (size_t i = 0; i < e.columns.size(); ++i) {
                const ColumnInfo& column = info.columns[e.columns[i]];
                names += (i ? ", " : "") + quoteIdentifier(c.pg, column.name);
                values += (i ? ", " : "") + valueText(info, column, e.values[i], params);
            }
            sql = "INSERT INTO " + info.quoted(c.pg) + " (" + names + ") VALUES (" + values + ")";
            if (info.hasKey) {
                // Returning the key as int8 gives the insert exactly one row and one field, which
                // is read below into insertedRowId.
                sql += " RETURNING " + key + "::int8";
            }
        } else {
            std::string assignments;
            for (size_t i = 0; i < e.columns.size(); ++i) {
                // Unset columns are left out, so an update changes only the values the caller set.
                if (e.values[i].kind == EditValue::Kind::Unset) {
                    continue;
                }
                const ColumnInfo& column = info.columns[e.columns[i]];
                assignments += (assignments.empty() ? "" : ", ") +
                               quoteIdentifier(c.pg, column.name) + " = " +
                               valueText(info, column, e.values[i], params);
            }
            // With nothing set, key = key keeps the statement valid and its affected count still
            // shows whether the row exists.
            if (assignments.empty()) {
                assignments = key + " = " + key;  // still tells whether the row exists
            }
            // The row id is pushed last, so its number is the parameter count: two text values
            // take $1 and $2 and the id takes $3.
            params.push_back(Param{std::to_string(e.rowId)});
            sql = "UPDATE " + info.quoted(c.pg) + " SET " + assignments + " WHERE " + key + " = $" +
                  std::to_string(params.size());
        }
    }
    Result r;
    int32_t rc = execute(c, s.error, sql, params, false, r);
    // Only updates check the affected count; a custom statement or an insert succeeds whatever
    // count it reports.
    if (rc == KV_SUCCESS && s.statement == Statement::Update) {
        rc = affectedOne(s, r);
    }
    if (rc == KV_SUCCESS && s.statement == Statement::Insert) {
        e.inserted = true;
        // Starts from 0 so an insert without a key, or an id that cannot be read, reports 0.
        e.insertedRowId = 0;
        if (PQntuples(r.get()) == 1 && PQnfields(r.get()) == 1) {
            const long long id = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
            // Ids outside the int32 range are reported as 0; for example 3000000000 gives 0.
            e.insertedRowId = id >= INT32_MIN && id <= INT32_MAX ? static_cast<int32_t>(id) : 0;
        }
    }
    // The implicit transaction is committed only after the statement and its row checks have
    // succeeded.
    if (rc == KV_SUCCESS) {
        rc = commitImplicitTransaction(c, s.error);
    }
    return rc;
}

}  // namespace kova

using namespace kova;

extern "C" {

int32_t KV_stream_insert_table(KV_STREAM stream, const char* table, int16_t numColumns,
                               const char* const* columns) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    // Inserts have no row to address, so the row id is 0.
    return defineEdit(*stream, Statement::Insert, table, numColumns, columns, 0);
}

int32_t KV_stream_set_row(KV_STREAM stream, const char* table, int32_t rowId, int16_t numColumns,
                          const char* const* columns) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    // Defines an update of the row whose key equals rowId, with values set afterwards through the
    // set and bind calls.
    return defineEdit(*stream, Statement::Update, table, numColumns, columns, rowId);
}

int32_t KV_stream_set_string(KV_STREAM stream, int16_t column, const char* text) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    EditValue* v = nullptr;
    const int32_t rc = editValue(*stream, column, v);
    if (rc == KV_SUCCESS) {
        *v = text ? textValue(text) : nullValue();
    }
    return rc;
}

int32_t KV_stream_set_date(KV_STREAM stream, int16_t column, const struct tm* value) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    EditValue* v = nullptr;
    int32_t rc = editValue(*stream, column, v);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (value == nullptr) {
        *v = nullValue();
        return KV_SUCCESS;
    }
    // Month 0–11, day 1–31 and a year offset from -1899 to 8099 keep the year within 1 to 9999, so
    // %04d always writes four digits.
    if (value->tm_mon < 0 || value->tm_mon > 11 || value->tm_mday < 1 || value->tm_mday > 31 ||
        value->tm_year < -1899 || value->tm_year > 8099) {
        return fail(*stream, KV_INVALID_ARGUMENT);
    }
    // 16 characters hold the ten of YYYY-MM-DD and the terminator.
    char text[16];
    // tm_year counts from 1900 and tm_mon from 0, so both offsets are added back before
    // formatting.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", value->tm_year + 1900, value->tm_mon + 1,
                  value->tm_mday);
    *v = textValue(text);
    return KV_SUCCESS;
}

int32_t KV_stream_set_shape(KV_STREAM stream, int16_t column, KV_SHAPE shape) {
    if (stream == nullptr || shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    EditValue* v = nullptr;
    int32_t rc = editValue(*stream, column, v);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // column - 1 is in range because editValue has already accepted the column number.
    const TableInfo& info = stream->edit.tables[0].info;
    const ColumnInfo& target = info.columns[stream->edit.columns[column - 1]];
    const GeometryColumn* g = info.findGeometry(target.name);
    // A shape can only be stored into a column that has a geometry record.
    if (g == nullptr) {
        return fail(*stream, KV_COLUMN_TYPE);
    }
    // A nil shape is stored as SQL NULL instead of being encoded.
    if (shape->kind == KV_NIL_ENTITY) {
        *v = nullValue();
    } else {
        *v = textValue(writeEwkb(*shape, shape->srid != 0 ? shape->srid : g->srid),
                       EditValue::Kind::Shape);
        v->shapeSrid = shape->srid;
    }
    return KV_SUCCESS;
}

// Stores the caller's pointers, not the values; valueText reads them when the edit is executed.
int32_t KV_stream_bind_input_column(KV_STREAM stream, int16_t column, int32_t kind,
                                    const void* value, const int16_t* indicator) {
    if (stream == nullptr || value == nullptr || indicator == nullptr) {
        return KV_INVALID_POINTER;
    }
    if (kind != KV_BIND_INT16 && kind != KV_BIND_INT32 && kind != KV_BIND_DOUBLE) {
        return fail(*stream, KV_INVALID_ARGUMENT);
    }
    EditValue* v = nullptr;
    const int32_t rc = editValue(*stream, column, v);
    if (rc == KV_SUCCESS) {
        *v = EditValue{};
        v->kind = EditValue::Kind::Bound;
        v->boundKind = kind;
        v->bound = value;
        v->indicator = indicator;
    }
    return rc;
}

#if KOVACLIENT_RELEASE >= 80
int32_t KV_stream_last_inserted_row_id(KV_STREAM stream, int32_t* rowId) {
    if (stream == nullptr || rowId == nullptr) {
        return KV_INVALID_POINTER;
    }
    // The id is only available after a successful insert into a keyed table; inserted is set by
    // executeEdit and starts false in every new Edit from defineEdit.
    if (stream->statement != Statement::Insert || !stream->edit.inserted ||
        !stream->edit.tables[0].info.hasKey) {
        return fail(*stream, KV_STREAM_STATE);
    }
    *rowId = stream->edit.insertedRowId;
    return KV_SUCCESS;
}
#endif

int32_t KV_stream_fetch_row(KV_STREAM stream, const char* table, int32_t rowId, int16_t numColumns,
                            const char* const* columns) {
    if (stream == nullptr || table == nullptr || columns == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Stream& s = *stream;
    std::vector<std::string> names;
    // takeColumnNames ends what the stream was running and refuses a column count below 1 or a
    // null name.
    int32_t rc = takeColumnNames(s, numColumns, columns, names);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    std::vector<QueryTable> tables;
    rc = resolveTables(*s.connection, s.error, std::vector<std::string>{table}, tables);
    // The row is selected through the key, so an unkeyed table is refused.
    if (rc == KV_SUCCESS && !tables[0].info.hasKey) {
        rc = fail(s, KV_NO_ROW_ID);
    }
    if (rc == KV_SUCCESS) {
        rc = defineQuery(*s.connection, s.error, std::move(tables), names, nullptr, s.query);
    }
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // Marks the query as a single-row lookup so selectStatement builds it for that row id.
    s.query.byRowId = true;
    s.query.rowId = rowId;
    std::vector<Param> params;
    const std::string sql = selectStatement(*s.connection, s.query, params);
    rc = execute(*s.connection, s.error, sql, params, true, s.batch);
    // Exactly one row must come back; none gives KV_ROW_NOT_FOUND and the result is dropped below.
    if (rc == KV_SUCCESS && PQntuples(s.batch.get()) != 1) {
        rc = fail(s, KV_ROW_NOT_FOUND);
    }
    if (rc != KV_SUCCESS) {
        s.batch.reset();
        return rc;
    }
    // Makes row 0 of s.batch the current row without opening a cursor, so the fetched row is
    // immediately current.
    s.statement = Statement::Row;
    s.batchRow = 0;
    s.rowCurrent = true;
    return KV_SUCCESS;
}

int32_t KV_stream_delete_row(KV_STREAM stream, const char* table, int32_t rowId) {
    if (stream == nullptr || table == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Stream& s = *stream;
    // Ends any earlier statement before the delete, matching the other editing calls.
    KV_stream_close(stream, 1);
    std::vector<QueryTable> tables;
    int32_t rc = resolveTables(*s.connection, s.error, std::vector<std::string>{table}, tables);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    const TableInfo& info = tables[0].info;
    if (!info.hasKey) {
        return fail(s, KV_NO_ROW_ID);
    }
    Result r;
    // The key is the table's first column and the row id is its only parameter, $1.
    rc = execute(*s.connection, s.error,
                 "DELETE FROM " + info.quoted(s.connection->pg) + " WHERE " +
                     quoteIdentifier(s.connection->pg, info.columns[0].name) + " = $1",
                 {Param{std::to_string(rowId)}}, false, r);
    if (rc == KV_SUCCESS) {
        // Deleting nothing counts as a failure: a zero affected count gives KV_ROW_NOT_FOUND and
        // skips the commit.
        rc = affectedOne(s, r);
    }
    if (rc == KV_SUCCESS) {
        rc = commitImplicitTransaction(*s.connection, s.error);
    }
    return rc;
}

// Only stores the text; it runs when the stream is executed, through executeEdit's Statement::Sql
// branch.
int32_t KV_stream_prepare_sql(KV_STREAM stream, const char* sql) {
    if (stream == nullptr || sql == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_stream_close(stream, 1);
    stream->edit.sql = sql;
    stream->statement = Statement::Sql;
    return KV_SUCCESS;
}

}  // extern "C"
