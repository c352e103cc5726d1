// KV_stream_*: queries through server-side cursors, fetched in growing batches of
// binary rows, and the reading of their columns.
#include "platform/kovaclient/Stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/kovaclient/ErrorRecord.h"
#include "platform/kovaclient/LayerInfo.h"
#include "platform/kovaclient/SpatialFilter.h"
#include "platform/kovaclient/SqlText.h"

namespace kova {
namespace {

// The first batch has 256 rows, and each later one doubles up to 4096: 256, 512, 1024, 2048, 4096,
// 4096, and so on.
constexpr int kFirstBatch = 256;
constexpr int kLargestBatch = 4096;

// Reads length bytes in network order; for example, 00 00 01 00 gives 256.
uint64_t bigEndian(const char* data, int length) {
    uint64_t v = 0;
    for (int i = 0; i < length; ++i) {
        v = v << 8 | static_cast<uint8_t>(data[i]);
    }
    return v;
}

// Days since 2000-01-01 (the server's epoch) to a civil date.
void civilFromDays(int64_t days, int& year, int& month, int& day) {
    // 10957 days lead from 1970-01-01 to 2000-01-01, and 719468 days from 0000-03-01 to
    // 1970-01-01; for example, days 0 gives z 730425, era 4, doe 146037, yoe 399, doy 306, mp 10,
    // and so 2000-01-01.
    const int64_t z = days + 10957 + 719468;  // to days since 0000-03-01
    // Floor division, so dates before year 0 fall in the earlier 400-year era.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Years run from March, so January and February belong to the next civil year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// One value's raw bytes in the current batch, with its column's wire type; data stays valid only
// until that batch is released.
struct Cell {
    Wire wire;
    const char* data;
    int length;
};

int32_t fail(KV_Stream& s, int32_t code) {
    return setError(s.error, code);
}

// Columns are 1-based and need a current row. A NULL gives KV_NULL_VALUE without recording an
// error, which shapeCell relies on.
int32_t cell(KV_Stream& s, int16_t column, Cell& out) {
    if (!s.rowCurrent || !s.batch) {
        return fail(s, KV_STREAM_STATE);
    }
    if (column < 1 || static_cast<size_t>(column) > s.query.columns.size()) {
        return fail(s, KV_INVALID_ARGUMENT);
    }
    const int index = column - 1;
    if (PQgetisnull(s.batch.get(), s.batchRow, index)) {
        return KV_NULL_VALUE;
    }
    out = {s.query.columns[index].wire, PQgetvalue(s.batch.get(), s.batchRow, index),
           PQgetlength(s.batch.get(), s.batchRow, index)};
    return KV_SUCCESS;
}

// Integers of any width, checked against the target's range.
int32_t integerCell(KV_Stream& s, int16_t column, int64_t lowest, int64_t highest, int64_t& value) {
    Cell c;
    int32_t rc = cell(s, column, c);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    // The width comes from the wire type, and any type other than Int2, Int4 or Int8 is
    // KV_COLUMN_TYPE.
    const int width = c.wire == Wire::Int2   ? 2
                      : c.wire == Wire::Int4 ? 4
                      : c.wire == Wire::Int8 ? 8
                                             : 0;
    if (width == 0) {
        return fail(s, KV_COLUMN_TYPE);
    }
    if (c.length != width) {
        return fail(s, KV_DATA_ERROR);
    }
    const uint64_t raw = bigEndian(c.data, width);
    // Casting through the signed type of that width sign-extends; for example, FF FE read as Int2
    // is -2.
    value = width == 2   ? static_cast<int16_t>(raw)
            : width == 4 ? static_cast<int32_t>(raw)
                         : static_cast<int64_t>(raw);
    // The range belongs to the caller's target type; for example, an Int8 of 70000 read through
    // KV_stream_get_smallint is KV_DATA_ERROR.
    if (value < lowest || value > highest) {
        return fail(s, KV_DATA_ERROR);
    }
    return KV_SUCCESS;
}

int32_t realCell(KV_Stream& s, int16_t column, double& value) {
    Cell c;
    int32_t rc = cell(s, column, c);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (c.wire == Wire::Float4 && c.length == 4) {
        const uint32_t raw = static_cast<uint32_t>(bigEndian(c.data, 4));
        float f;
        std::memcpy(&f, &raw, 4);
        value = f;
        return KV_SUCCESS;
    }
    if (c.wire == Wire::Float8 && c.length == 8) {
        const uint64_t raw = bigEndian(c.data, 8);
        std::memcpy(&value, &raw, 8);
        return KV_SUCCESS;
    }
    // A float column of the wrong length is bad data, not a type mismatch.
    if (c.wire == Wire::Float4 || c.wire == Wire::Float8) {
        return fail(s, KV_DATA_ERROR);
    }
    // Any other wire type goes through integerCell, which reports KV_COLUMN_TYPE for non-integers;
    // integers above 2^53 may round when converted.
    int64_t integer = 0;
    rc = integerCell(s, column, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max(), integer);
    value = static_cast<double>(integer);
    return rc;
}

// Reads 8 bytes without a length check; attachAnnotation checks the lengths before calling it.
double realAt(const PGresult* r, int row, int column) {
    const uint64_t raw = bigEndian(PQgetvalue(r, row, column), 8);
    double d;
    std::memcpy(&d, &raw, 8);
    return d;
}

// The hidden annotation columns of the current row, if the layer has them.
void attachAnnotation(KV_Stream& s, KV_Shape& shape) {
    // The annotation columns follow the query's own columns, so the first has index
    // columns.size().
    const int first = static_cast<int>(s.query.columns.size());
    const PGresult* r = s.batch.get();
    const int row = s.batchRow;
    if (PQgetisnull(r, row, first)) {
        return;  // no annotation for this feature
    }
    // Only the first six columns have fixed widths (two Int4, then four Float8); if any non-NULL
    // one has the wrong length, no annotation is attached.
    for (int i = 0; i < kAnnotationColumns - 1; ++i) {
        const int expected = i < 2 ? 4 : 8;
        if (i < 6 && !PQgetisnull(r, row, first + i) &&
            PQgetlength(r, row, first + i) != expected) {
            return;
        }
    }
    auto anno = std::make_shared<Annotation>();
    // In the six fixed columns, a NULL reads as 0.
    auto int4 = [&](int i) {
        return PQgetisnull(r, row, first + i)
                   ? 0
                   : static_cast<int32_t>(bigEndian(PQgetvalue(r, row, first + i), 4));
    };
    auto real = [&](int i) {
        return PQgetisnull(r, row, first + i) ? 0.0 : realAt(r, row, first + i);
    };
    anno->level = int4(0);
    anno->symbol = int4(1);
    anno->height = real(2);
    anno->gapRatio = real(3);
    anno->xOffset = real(4);
    anno->yOffset = real(5);
    if (!PQgetisnull(r, row, first + 6)) {
        anno->text.assign(PQgetvalue(r, row, first + 6), PQgetlength(r, row, first + 6));
    }
    if (!PQgetisnull(r, row, first + 7)) {
        readEwkb(std::string_view(PQgetvalue(r, row, first + 7), PQgetlength(r, row, first + 7)),
                 anno->placement);
    }
    shape.anno = std::move(anno);
}

int32_t shapeCell(KV_Stream& s, int16_t column, KV_Shape& shape) {
    Cell c;
    const int32_t rc = cell(s, column, c);
    if (rc == KV_NULL_VALUE) {
        shape.clear();  // a feature without geometry reads as a nil shape
    } else if (rc != KV_SUCCESS) {
        return rc;
    } else if (c.wire != Wire::Geometry) {
        return fail(s, KV_COLUMN_TYPE);
    } else {
        // The caller's SRID is kept aside because readEwkb clears the shape; it comes back when
        // the read fails or the value carries no SRID.
        const int32_t srid = shape.srid;
        shape.srid = 0;
        if (readEwkb(std::string_view(c.data, c.length), shape) != KV_SUCCESS) {
            shape.srid = srid;
            return fail(s, KV_INVALID_SHAPE);
        }
        if (shape.srid == 0) {
            shape.srid = srid;
        }
    }
    // annotation.column is 0-based, while column is 1-based.
    if (s.query.annotation.column == column - 1) {
        attachAnnotation(s, shape);
    }
    return KV_SUCCESS;
}

std::string fetchStatement(const std::string& cursor, int rows) {
    return "FETCH FORWARD " + std::to_string(rows) + " FROM " + cursor;
}

int32_t fetchBatch(KV_Stream& s) {
    // The previous batch is released first, so any Cell taken from it no longer holds.
    s.batch.reset();
    s.batchRow = 0;
    s.batchSize = s.batchSize == 0 ? kFirstBatch : std::min(s.batchSize * 2, kLargestBatch);
    int32_t rc;
    // The first rows arrived with DECLARE, so the first call needs no FETCH; its size,
    // kFirstBatch, matches the batchSize just set.
    if (s.firstBatch) {
        s.batch = std::move(s.firstBatch);  // came with the declaration
        rc = resultCode(*s.connection, s.error, s.batch);
    } else {
        rc = executeBare(*s.connection, s.error, fetchStatement(s.cursor, s.batchSize), {}, true,
                         s.batch);
    }
    if (rc != KV_SUCCESS) {
        s.batch.reset();
        return rc;
    }
    const int rows = PQntuples(s.batch.get());
    // A result that does not have exactly the query's columns, plus the annotation columns when
    // the layer has them, is refused.
    const int expected = static_cast<int>(s.query.columns.size()) +
                         (s.query.annotation.column >= 0 ? kAnnotationColumns : 0);
    if (PQnfields(s.batch.get()) != expected) {
        s.batch.reset();
        return fail(s, KV_FAILURE);
    }
    // A short batch means the cursor is drained; for example, 300 rows for a request of 512 lets
    // KV_stream_fetch finish without another FETCH.
    s.lastBatch = rows < s.batchSize;
    return rows == 0 ? KV_FINISHED : KV_SUCCESS;
}

int32_t openCursor(KV_Stream& s) {
    closeCursor(s);
    KV_Connection& c = *s.connection;
    // The per-connection serial gives every cursor a new name, even after earlier ones were
    // closed.
    s.cursor = "kv_cursor_" + std::to_string(++c.cursorSerial);
    // A zero size makes fetchBatch restart the doubling at kFirstBatch.
    s.batchSize = 0;
    // WITH HOLD: the cursor outlives the commit of an edit made while it is open.
    Command declare;
    declare.sql = "DECLARE " + s.cursor + " NO SCROLL CURSOR WITH HOLD FOR " +
                  selectStatement(c, s.query, declare.params);
    Command firstRows{fetchStatement(s.cursor, kFirstBatch), {}, true};
    const int32_t rc = declareCursor(c, s.error, declare, firstRows);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    s.firstBatch = std::move(firstRows.result);
    s.cursorOpen = true;
    s.finished = s.lastBatch = false;
    return KV_SUCCESS;
}

}  // namespace

// Local results go first; the server cursor is closed only while marked open, so a repeated call
// only clears local state.
void closeCursor(KV_Stream& s) {
    s.batch.reset();
    s.firstBatch.reset();
    s.rowCurrent = false;
    if (s.cursorOpen) {
        s.cursorOpen = false;
        closeServerCursor(*s.connection, s.cursor);
    }
}

// A column's value as the caller's number type: integers within its range, reals
// converted.
template <class Number>
int32_t numberValue(KV_Stream* stream, int16_t column, Number* value) {
    if (stream == nullptr || value == nullptr) {
        return KV_INVALID_POINTER;
    }
    int32_t rc;
    if constexpr (std::is_integral_v<Number>) {
        int64_t v = 0;
        rc = integerCell(*stream, column, std::numeric_limits<Number>::min(),
                         std::numeric_limits<Number>::max(), v);
        // On failure, the caller's value is left unchanged.
        if (rc == KV_SUCCESS) {
            *value = static_cast<Number>(v);
        }
    } else {
        double v = 0;
        rc = realCell(*stream, column, v);
        if (rc == KV_SUCCESS) {
            *value = static_cast<Number>(v);
        }
    }
    return rc;
}

int32_t takeColumnNames(KV_Stream& s, int16_t numColumns, const char* const* columns,
                        std::vector<std::string>& names) {
    // The stream is fully reset before anything is checked, so a failed call leaves it with no
    // statement.
    KV_stream_close(&s, 1);
    if (numColumns < 1) {
        return fail(s, KV_INVALID_ARGUMENT);
    }
    names.clear();
    for (int16_t i = 0; i < numColumns; ++i) {
        if (columns[i] == nullptr) {
            return fail(s, KV_INVALID_POINTER);
        }
        names.emplace_back(columns[i]);
    }
    return KV_SUCCESS;
}

}  // namespace kova

using namespace kova;

extern "C" {

int32_t KV_stream_create(KV_CONNECTION connection, KV_STREAM* stream) {
    if (connection == nullptr || stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    *stream = new KV_Stream;
    (*stream)->connection = connection;
    return KV_SUCCESS;
}

// Both forms close the cursor and clear finished, so fetching then fails with KV_STREAM_STATE
// until the statement is executed again; reset also forgets the statement, query, bindings and
// edit.
int32_t KV_stream_close(KV_STREAM stream, int reset) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    closeCursor(*stream);
    stream->finished = false;
    if (reset) {
        stream->statement = Statement::None;
        stream->query = Query{};
        stream->bound.clear();
        stream->edit = Edit{};
    }
    return KV_SUCCESS;
}

void KV_stream_free(KV_STREAM stream) {
    if (stream != nullptr) {
        KV_stream_close(stream, 1);
        delete stream;
    }
}

int32_t KV_stream_get_ext_error(KV_STREAM stream, KV_ERROR* error) {
    if (stream == nullptr || error == nullptr) {
        return KV_INVALID_POINTER;
    }
    *error = stream->error;
    return KV_SUCCESS;
}

int32_t KV_stream_query(KV_STREAM stream, int16_t numColumns, const char* const* columns,
                        const KV_SQL_CONSTRUCT* construct) {
    if (stream == nullptr || columns == nullptr || construct == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Stream& s = *stream;
    std::vector<std::string> names;
    int32_t rc = takeColumnNames(s, numColumns, columns, names);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    std::vector<QueryTable> tables;
    rc = resolveTables(*s.connection, s.error, *construct, tables);
    if (rc == KV_SUCCESS) {
        rc = defineQuery(*s.connection, s.error, std::move(tables), names, construct->where,
                         s.query);
    }
    if (rc == KV_SUCCESS) {
        s.statement = Statement::Query;
        // One binding slot per query column, each empty until KV_stream_bind_output_column fills
        // it.
        s.bound.assign(s.query.columns.size(), nullptr);
    }
    return rc;
}

int32_t KV_stream_set_spatial_constraints(KV_STREAM stream, int32_t searchOrder, int allMustMatch,
                                          int16_t numFilters, const KV_FILTER* filters) {
    if (stream == nullptr || (numFilters > 0 && filters == nullptr)) {
        return KV_INVALID_POINTER;
    }
    KV_Stream& s = *stream;
    // Filters can be set only between KV_stream_query and KV_stream_execute.
    if (s.statement != Statement::Query || s.cursorOpen) {
        return fail(s, KV_STREAM_STATE);
    }
    // The order is a hint the planner makes its own choice about; only its value is
    // checked.
    if ((searchOrder != KV_SPATIAL_FIRST && searchOrder != KV_ATTRIBUTE_FIRST) || numFilters < 0) {
        return fail(s, KV_INVALID_ARGUMENT);
    }
    std::vector<QueryFilter> made;
    for (int16_t i = 0; i < numFilters; ++i) {
        const KV_FILTER& f = filters[i];
        if (f.shape == nullptr) {
            return fail(s, KV_INVALID_POINTER);
        }
        const QueryTable* table = findQueryTable(
            s.query.tables, std::string_view(f.table, strnlen(f.table, sizeof f.table)));
        if (table == nullptr) {
            return fail(s, KV_TABLE_NOT_FOUND);
        }
        const GeometryColumn* g = table->info.findGeometry(
            std::string_view(f.column, strnlen(f.column, sizeof f.column)));
        if (g == nullptr) {
            return fail(s, KV_LAYER_NOT_FOUND);
        }
        // The method is checked by building its condition on placeholder names; the text itself is
        // discarded.
        if (!spatialCondition(f.method, "g", "s", true)) {
            return fail(s, KV_INVALID_SEARCH_METHOD);
        }
        if (f.shape->kind == KV_NIL_ENTITY) {
            return fail(s, KV_INVALID_SHAPE);
        }
        QueryFilter q;
        // A filter keeps the table's position in the query's table list, not a pointer to it.
        q.table = static_cast<size_t>(table - s.query.tables.data());
        q.geometry =
            table->info.quoted(s.connection->pg) + "." + quoteIdentifier(s.connection->pg, g->name);
        q.srid = g->srid;
        q.shapeSrid = f.shape->srid;
        // The search shape is written in 2D with its own SRID, or the column's SRID when the shape
        // has none.
        q.ewkb = writeEwkb(*f.shape, f.shape->srid != 0 ? f.shape->srid : g->srid, false);
        q.method = f.method;
        q.truth = f.truth != 0;
        made.push_back(std::move(q));
    }
    s.query.filters = std::move(made);
    s.query.allFiltersMustMatch = allMustMatch != 0;
    return KV_SUCCESS;
}

int32_t KV_stream_bind_output_column(KV_STREAM stream, int16_t column, KV_SHAPE shape) {
    if (stream == nullptr || shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Stream& s = *stream;
    if (s.statement != Statement::Query) {
        return fail(s, KV_STREAM_STATE);
    }
    if (column < 1 || static_cast<size_t>(column) > s.query.columns.size()) {
        return fail(s, KV_INVALID_ARGUMENT);
    }
    if (s.query.columns[column - 1].wire != Wire::Geometry) {
        return fail(s, KV_COLUMN_TYPE);
    }
    // The stream keeps only the pointer, and every successful fetch writes into the shape, so the
    // caller must keep it alive while fetching.
    s.bound[column - 1] = shape;
    return KV_SUCCESS;
}

int32_t KV_stream_execute(KV_STREAM stream) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    switch (stream->statement) {
        case Statement::Query:
            return openCursor(*stream);
        case Statement::Insert:
        case Statement::Update:
        case Statement::Sql:
            return executeEdit(*stream);
        default:
            return fail(*stream, KV_STREAM_STATE);
    }
}

int32_t KV_stream_fetch(KV_STREAM stream) {
    if (stream == nullptr) {
        return KV_INVALID_POINTER;
    }
    KV_Stream& s = *stream;
    // Fetching needs an executed query whose cursor is open or already finished.
    if (s.statement != Statement::Query || (!s.cursorOpen && !s.finished)) {
        return fail(s, KV_STREAM_STATE);
    }
    if (s.finished) {
        return KV_FINISHED;
    }
    s.rowCurrent = false;
    // The next row comes from the current batch; when the batch runs out, a new one is fetched
    // unless the last one was already short.
    if (!s.batch || ++s.batchRow >= PQntuples(s.batch.get())) {
        const int32_t rc = s.batch && s.lastBatch ? KV_FINISHED : fetchBatch(s);
        if (rc == KV_FINISHED) {
            // Finishing closes the cursor, and later calls return KV_FINISHED without contacting
            // the server.
            closeCursor(s);
            s.finished = true;
        }
        if (rc != KV_SUCCESS) {
            return rc;
        }
    }
    s.rowCurrent = true;
    // Bound shapes are filled in column order; the first failure returns, and shapes after it keep
    // their earlier contents.
    for (size_t i = 0; i < s.bound.size(); ++i) {
        if (s.bound[i] != nullptr) {
            const int32_t rc = shapeCell(s, static_cast<int16_t>(i + 1), *s.bound[i]);
            if (rc != KV_SUCCESS) {
                return rc;
            }
        }
    }
    return KV_SUCCESS;
}

int32_t KV_stream_get_string(KV_STREAM stream, int16_t column, char* text, size_t size) {
    if (stream == nullptr || text == nullptr || size == 0) {
        return KV_INVALID_POINTER;
    }
    // The buffer holds an empty string whenever the call fails.
    text[0] = '\0';
    Cell c;
    const int32_t rc = cell(*stream, column, c);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (c.wire != Wire::Text) {
        return fail(*stream, KV_COLUMN_TYPE);
    }
    size_t n = static_cast<size_t>(c.length);
    if (n < size) {
        std::memcpy(text, c.data, n);
        text[n] = '\0';
        return KV_SUCCESS;
    }
    // Cut at a character boundary, never inside a UTF-8 sequence.
    n = size - 1;
    // Steps back over continuation bytes (10xxxxxx); for example, with size 4 and the bytes 61 62
    // E2 82 AC, n goes from 3 to 2 and "ab" is copied.
    while (n > 0 && (static_cast<uint8_t>(c.data[n]) & 0xC0) == 0x80) {
        --n;
    }
    std::memcpy(text, c.data, n);
    text[n] = '\0';
    return KV_TRUNCATED;
}

int32_t KV_stream_get_smallint(KV_STREAM stream, int16_t column, int16_t* value) {
    return numberValue(stream, column, value);
}

int32_t KV_stream_get_integer(KV_STREAM stream, int16_t column, int32_t* value) {
    return numberValue(stream, column, value);
}

// The value is read as a double and then narrowed to float.
int32_t KV_stream_get_float(KV_STREAM stream, int16_t column, float* value) {
    return numberValue(stream, column, value);
}

int32_t KV_stream_get_double(KV_STREAM stream, int16_t column, double* value) {
    if (stream == nullptr || value == nullptr) {
        return KV_INVALID_POINTER;
    }
    return realCell(*stream, column, *value);
}

int32_t KV_stream_get_date(KV_STREAM stream, int16_t column, struct tm* value) {
    if (stream == nullptr || value == nullptr) {
        return KV_INVALID_POINTER;
    }
    Cell c;
    const int32_t rc = cell(*stream, column, c);
    if (rc != KV_SUCCESS) {
        return rc;
    }
    if (c.wire != Wire::Date) {
        return fail(*stream, KV_COLUMN_TYPE);
    }
    // A length other than 4 is turned into INT32_MAX so that the next check refuses it.
    const int32_t days = c.length == 4 ? static_cast<int32_t>(bigEndian(c.data, 4)) : INT32_MAX;
    // The server stores +infinity and -infinity as INT32_MAX and INT32_MIN, which have no civil
    // date.
    if (days == INT32_MAX || days == INT32_MIN) {
        return fail(*stream, KV_DATA_ERROR);  // malformed, or +/-infinity
    }
    int year, month, day;
    civilFromDays(days, year, month, day);
    *value = tm{};
    value->tm_year = year - 1900;
    value->tm_mon = month - 1;
    value->tm_mday = day;
    value->tm_isdst = -1;
    return KV_SUCCESS;
}

int32_t KV_stream_get_shape(KV_STREAM stream, int16_t column, KV_SHAPE shape) {
    if (stream == nullptr || shape == nullptr) {
        return KV_INVALID_POINTER;
    }
    return shapeCell(*stream, column, *shape);
}

}  // extern "C"
