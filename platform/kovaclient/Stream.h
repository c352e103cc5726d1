// The stream object behind KV_STREAM: a query read through a server-side cursor in
// batches of binary rows, or one editing statement.
#pragma once

#include <string>
#include <vector>

#include "platform/kovaclient/Query.h"
#include "platform/kovaclient/Shape.h"

namespace kova {

enum class Statement { None, Query, Insert, Update, Sql, Row };

// One value of an editing statement.
struct EditValue {
    enum class Kind { Unset, Null, Text, Shape, Bound } kind = Kind::Unset;
    std::string text;  // text, or the shape's extended WKB
    int32_t shapeSrid = 0;
    int32_t boundKind = 0;
    const void* bound = nullptr;
    const int16_t* indicator = nullptr;
};

struct Edit {
    std::vector<QueryTable> tables;  // the one table edited
    std::vector<size_t> columns;     // indexes into its columns
    std::vector<EditValue> values;
    int32_t rowId = 0;
    std::string sql;  // for Statement::Sql
    bool inserted = false;
    int32_t insertedRowId = 0;
};

}  // namespace kova

struct KV_Stream {
    KV_Connection* connection = nullptr;
    KV_ERROR error{};
    kova::Statement statement = kova::Statement::None;
    kova::Query query;
    std::vector<KV_SHAPE> bound;  // per query column; null when not bound

    std::string cursor;
    bool cursorOpen = false;
    bool lastBatch = false;
    bool finished = false;
    int batchSize = 0;
    kova::Result batch;
    kova::Result firstBatch;  // fetched with the declaration, not yet checked
    int batchRow = 0;
    bool rowCurrent = false;

    kova::Edit edit;
};

namespace kova {

// Ends the cursor (if any) and forgets the current row.
void closeCursor(KV_Stream& stream);

// Ends what the stream runs and copies the caller's column names; refuses a count
// below 1 and a null name.
int32_t takeColumnNames(KV_Stream& stream, int16_t numColumns, const char* const* columns,
                        std::vector<std::string>& names);

// KV_stream_execute for the editing statements.
int32_t executeEdit(KV_Stream& stream);

}  // namespace kova
