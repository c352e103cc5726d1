// Editing through a server record set: transactions, changing the current
// record, adding and deleting records.
#include <climits>
#include <cstdio>
#include <ctime>

#include "plugins/framework/TextCompare.h"
#include "plugins/kovasrc/EKovaRecordSet.h"
#include "plugins/kovasrc/EKovaTable.h"
#include "plugins/kovasrc/KovaShapes.h"

// The buffers of the values bound to an edit statement: the client library
// reads them when the statement runs.
struct KovaBoundValue {
    // Each bound column gets its own slot. WriteValues sizes the vector of slots once, before any
    // binding, so the addresses handed to the client library stay put until KV_stream_execute
    // reads them.
    int16_t smallInteger = 0;
    int32_t integer = 0;
    double real = 0.0;
    // Starts as null; WriteValue sets it to KV_HAS_VALUE for a non-null value before binding.
    int16_t indicator = KV_IS_NULL;
};

namespace {

// At most `length` characters of UTF-8 text, never splitting a character.
std::string CutToLength(const std::string& text, long length) {
    // Characters are counted by lead bytes: each pass steps over one byte, then over the
    // continuation bytes (top bits 10) that follow it. Example: "aé" is bytes 61 C3 A9; length 1
    // ends at 1, giving "a", and length 2 ends at 3.
    std::size_t end = 0;
    for (long characters = 0; end < text.size() && characters < length; ++characters) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    // When the text has no more than `length` characters, `end` reaches the size and the whole
    // text comes back.
    return text.substr(0, end);
}

// Wraps the name in double quotes and doubles each embedded quote, so a"b becomes "a""b".
std::string QuoteIdentifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// "schema.table" or "table", as the client library names tables.
std::string QuoteTableName(const std::string& name) {
    // Only a name with exactly one dot is split. A name with no dots, or with two or more, is
    // quoted whole: a.b.c becomes "a.b.c", while a.b becomes "a"."b".
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || name.find('.', dot + 1) != std::string::npos)
        return QuoteIdentifier(name);
    return QuoteIdentifier(name.substr(0, dot)) + "." + QuoteIdentifier(name.substr(dot + 1));
}

}  // namespace

// The connection's in-transaction flag is set only when the server started a transaction, so a
// failed start leaves the connection as it was.
bool EKovaRecordSet::BeginTransaction() {
    KovaConnection& connection = m_cursor.connection();
    const bool started =
        connection.Record(KV_connection_start_transaction(connection.GetHandle())) == KV_SUCCESS;
    if (started)
        connection.SetInTransaction(true);
    return started;
}

bool EKovaRecordSet::CommitTransaction() {
    KovaConnection& connection = m_cursor.connection();
    const int32_t result =
        connection.Record(KV_connection_commit_transaction(connection.GetHandle()));
    // The flag is cleared whatever the commit answered.
    connection.SetInTransaction(false);
    return result == KV_SUCCESS;
}

bool EKovaRecordSet::RollBackTransaction() {
    KovaConnection& connection = m_cursor.connection();
    const int32_t result =
        connection.Record(KV_connection_rollback_transaction(connection.GetHandle()));
    connection.SetInTransaction(false);
    // The first record may be gone: the next MoveFirst runs the query again.
    if (m_cursor.state() == KovaCursor::kFirst)
        m_cursor.setState(KovaCursor::kLater);
    return result == KV_SUCCESS;
}

// KV_NULL_VALUE and KV_FINISHED are ordinary outcomes of reads and pass through unrecorded. Every
// other result goes to the connection's Record, with the edit stream attached only for negative
// results, and Record's answer is returned.
int32_t EKovaRecordSet::CheckEdit(int32_t result) {
    if (result == KV_NULL_VALUE || result == KV_FINISHED)
        return result;
    return m_cursor.connection().Record(result, result < 0 ? m_editStream : nullptr);
}

bool EKovaRecordSet::MakeEditStream() {
    // A stream handle that is already held is used as it is.
    if (m_editStream)
        return true;
    KovaConnection& connection = m_cursor.connection();
    if (connection.Record(KV_stream_create(connection.GetHandle(), &m_editStream)) == KV_SUCCESS)
        return true;
    // A failed create leaves the handle null, so the next call tries again.
    m_editStream = nullptr;
    return false;
}

bool EKovaRecordSet::CloseEditStream() {
    // With no stream there is nothing to close, and that counts as success.
    return !m_editStream || CheckEdit(KV_stream_close(m_editStream, 1)) == KV_SUCCESS;
}

void EKovaRecordSet::ClearChanges() {
    m_valuesChanged = false;
    m_shapeChanged = false;
    m_changed.ClearAll();
}

void EKovaRecordSet::ResetRow() {
    m_row.Clear();
    m_rowId = 0;
    ClearChanges();
    // The feature is emptied, not freed, so the handle stays usable for SetShape and for writing
    // the shape.
    KV_shape_make_nil(m_feature);
}

bool EKovaRecordSet::EditRecord() {
    const int state = m_cursor.state();
    // Only a fetched record (first or later state) with a row id of 1 or more, on a table that
    // allows updates, can be edited.
    if ((state != KovaCursor::kFirst && state != KovaCursor::kLater) || !CanUpdate() || m_rowId < 1)
        return false;
    // Any edit already in progress is cancelled first, which drops its unsaved changes.
    CancelUpdate();
    if (!MakeEditStream())
        return false;
    m_editMode = kEditing;
    return true;
}

bool EKovaRecordSet::SetValue(const std::string& name, const EDBValue& value) {
    if (!HasRecord() || m_editMode == kNotEditing)
        return false;
    // Setting FeatureId changes the row id that UpdateRecord writes to and RowIdTest matches. This
    // happens before the field itself is checked, so it stays even when the call fails.
    if (EqualsIgnoreCase(name, "FeatureId"))
        m_rowId = value.GetInteger();
    const int index = GetFieldIndex(name);
    if (!m_row.Has(index))
        return false;
    m_row[index] = value;
    m_valuesChanged = true;
    // The bit makes IsWritten pass for this field, so only fields set during the edit reach the
    // statement.
    m_changed.Set(index);
    return true;
}

bool EKovaRecordSet::SetShape(const EShape& shape) {
    if (!HasRecord() || m_editMode == kNotEditing)
        return false;
    // On the first shape change of an edit, the current feature is copied into m_savedShape.
    // CancelUpdate and a failed conversion copy it back.
    if (!m_shapeChanged && CheckEdit(KV_shape_duplicate(m_feature, m_savedShape)) != KV_SUCCESS)
        return false;
    const int32_t bits = m_table->GetShapeBits();
    // Lines are kept simple only when the layer allows simple lines but not general lines. The 3D
    // and measured flags also come from the layer.
    const KovaLayerShapeRules rules{
        (bits & KV_SIMPLE_LINE_TYPE_MASK) && !(bits & KV_LINE_TYPE_MASK), m_table->Is3D(),
        m_table->IsMeasured()};
    if (CheckEdit(ShapeToServer(shape, rules, m_feature)) != KV_SUCCESS) {
        // A conversion that failed half-way must not leave a broken feature.
        KV_shape_duplicate(m_savedShape, m_feature);
        return false;
    }
    // Marks the field of the spatial column, so the shape is written like any changed value.
    m_changed.Set(m_table->GetEditColumns()[m_table->GetSpatialPosition()].field);
    m_shapeChanged = true;
    return true;
}

bool EKovaRecordSet::IsListed(const KovaEditColumn& column) const {
    return m_editMode == kAdding || IsWritten(column);
}

// Values of columns never set in the edit are left out even when adding, so
// the server gives them their defaults (a row id it assigns among them).
bool EKovaRecordSet::IsWritten(const KovaEditColumn& column) const {
    return !column.byServer && column.field >= 0 &&
           m_changed.Test(static_cast<std::size_t>(column.field));
}

bool EKovaRecordSet::AddNewRecord() {
    // A new record needs the cursor on a record and a table that allows updates.
    if (!HasRecord() || !CanUpdate())
        return false;
    CancelUpdate();
    if (!MakeEditStream()) {
        // Setting the later state here, as after a rollback, makes the next MoveFirst run the
        // query again.
        m_cursor.setState(KovaCursor::kLater);
        return false;
    }
    // The row is cleared before the insert, so the new record starts with null values, row id 0
    // and no changes.
    ResetRow();
    std::vector<const char*> names;
    for (const KovaEditColumn& column : m_table->GetEditColumns())
        names.push_back(column.name.c_str());
    m_cursor.setState(KovaCursor::kLater);
    // An empty or oversized column list is recorded as an invalid argument on the connection.
    if (names.empty() || names.size() > KV_MAX_QUERY_COLUMNS) {
        CheckEdit(KV_INVALID_ARGUMENT);
        return false;
    }
    // The insert names every edit column in order. WriteValues binds by the same 1-based position.
    if (CheckEdit(KV_stream_insert_table(m_editStream, m_table->GetLayerTable().c_str(),
                                         static_cast<int16_t>(names.size()), names.data())) !=
        KV_SUCCESS)
        return false;
    m_editMode = kAdding;
    return true;
}

bool EKovaRecordSet::UpdateRecord() {
    // Without a fetched record there is nothing to write.
    if (m_cursor.state() < KovaCursor::kFirst)
        return false;
    if (m_editMode == kNotEditing)
        return true;
    // An edit with no changes only closes its stream. An add always writes, even when no value was
    // set.
    if (!m_valuesChanged && !m_shapeChanged && m_editMode != kAdding) {
        m_editMode = kNotEditing;
        CloseEditStream();
        return true;
    }
    // For an edit, the update names only the listed columns, in edit-column order, and targets the
    // row by its id, which must be from 1 to INT32_MAX.
    if (m_editMode == kEditing) {
        std::vector<const char*> names;
        for (const KovaEditColumn& column : m_table->GetEditColumns()) {
            if (IsListed(column))
                names.push_back(column.name.c_str());
        }
        // Only the row id changed: there is nothing to write to the row.
        if (m_rowId < 1 || m_rowId > INT32_MAX || names.empty() ||
            CheckEdit(KV_stream_set_row(
                m_editStream, m_table->GetLayerTable().c_str(), static_cast<int32_t>(m_rowId),
                static_cast<int16_t>(names.size()), names.data())) != KV_SUCCESS) {
            // Cancelling drops the edit, reloads changed values and restores the saved shape, so
            // the record set matches the server again.
            CancelUpdate();
            return false;
        }
    }
    if (!WriteValues()) {
        CancelUpdate();
        return false;
    }
    CloseEditStream();
    m_editMode = kNotEditing;
    ClearChanges();
    return true;
}

// Binds one field to statement column `column`, which is 1-based and counts listed columns only.
// Text, dates and shapes are passed by call; numbers are bound through `slot`, whose buffers are
// read when the statement runs.
int32_t EKovaRecordSet::WriteValue(int16_t column, int field, KovaBoundValue& slot) {
    const ETableField& definition = m_row.fields()[field];
    EDBValue& value = m_row[field];
    slot.indicator = value.IsNull() ? KV_IS_NULL : KV_HAS_VALUE;
    switch (definition.m_type) {
        case eFieldTypeFixedText:
        case eFieldTypeVarText: {
            if (value.IsNull())
                return KV_stream_set_string(m_editStream, column, nullptr);
            std::string text = value.GetString();
            // When the text has more bytes than the field length, it is cut to that many
            // characters and the cut text is stored back in the row. Example: length 3 turns
            // "abcdef" into "abc".
            if (definition.m_length > 0 &&
                text.size() > static_cast<std::size_t>(definition.m_length)) {
                text = CutToLength(text, definition.m_length);
                value.SetString(text);
            }
            return KV_stream_set_string(m_editStream, column, text.c_str());
        }
        case eFieldTypeNumeric:
        case eFieldTypeSingle:
        case eFieldTypeDouble:
            // A null number is bound as 0.0 with a null indicator.
            slot.real = value.IsNull() ? 0.0 : value.GetReal();
            return KV_stream_bind_input_column(m_editStream, column, KV_BIND_DOUBLE, &slot.real,
                                               &slot.indicator);
        case eFieldTypeInteger:
        case eFieldTypeSmallInteger: {
            const bool small = definition.m_type == eFieldTypeSmallInteger;
            const long number = value.IsNull() ? 0 : value.GetInteger();
            // A number the column cannot hold is refused, not wrapped.
            if (small ? number < INT16_MIN || number > INT16_MAX
                      : number < INT32_MIN || number > INT32_MAX)
                return KV_INVALID_ARGUMENT;
            // Both buffers are filled, and only the one matching the column size is bound.
            // Example: 70000 passes for an integer column but gives KV_INVALID_ARGUMENT for a
            // small-integer one.
            slot.smallInteger = static_cast<int16_t>(small ? number : 0);
            slot.integer = static_cast<int32_t>(number);
            return small ? KV_stream_bind_input_column(m_editStream, column, KV_BIND_INT16,
                                                       &slot.smallInteger, &slot.indicator)
                         : KV_stream_bind_input_column(m_editStream, column, KV_BIND_INT32,
                                                       &slot.integer, &slot.indicator);
        }
        case eFieldTypeDate: {
            if (value.IsNull())
                return KV_stream_set_date(m_editStream, column, nullptr);
            int year = 0, month = 0, day = 0;
            // The date text is read as four digits of year, two of month and two of day. tm_year
            // counts from 1900 and tm_mon from 0, hence the subtractions.
            if (std::sscanf(value.GetString().c_str(), "%4d%2d%2d", &year, &month, &day) != 3)
                return KV_INVALID_ARGUMENT;
            std::tm date{};
            date.tm_year = year - 1900;
            date.tm_mon = month - 1;
            date.tm_mday = day;
            return KV_stream_set_date(m_editStream, column, &date);
        }
        // Binary fields are answered with success and bind nothing.
        case eFieldTypeBinary:
            return KV_SUCCESS;
        case eFieldTypeShapePoint:
        case eFieldTypeShapeLine:
        case eFieldTypeShapePolygon:
        case eFieldTypeShapeMultiPoint:
            return KV_stream_set_shape(m_editStream, column, m_feature);
        default:
            // Any other type gives KV_COLUMN_TYPE, which CheckEdit records and WriteValues treats
            // as failure.
            return KV_COLUMN_TYPE;
    }
}

bool EKovaRecordSet::WriteValues() {
    const std::vector<KovaEditColumn>& columns = m_table->GetEditColumns();
    std::vector<KovaBoundValue> slots(columns.size());
    // `number` counts listed columns only, matching the positions named by the insert or update. A
    // listed column that was never set keeps its place but gets no value here.
    int16_t number = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!IsListed(columns[i]))
            continue;
        ++number;
        if (IsWritten(columns[i]) &&
            CheckEdit(WriteValue(number, columns[i].field, slots[i])) != KV_SUCCESS)
            return false;
    }
    if (CheckEdit(KV_stream_execute(m_editStream)) != KV_SUCCESS)
        return false;
#if KOVACLIENT_RELEASE >= 80
    // After an insert, the row id the server assigned becomes the record's row id and its first
    // field, when the client library reports one.
    if (m_editMode == kAdding) {
        int32_t rowId = 0;
        if (CheckEdit(KV_stream_last_inserted_row_id(m_editStream, &rowId)) == KV_SUCCESS) {
            m_rowId = rowId;
            m_row[0] = EDBValue::Integer(rowId);
        }
    }
#endif
    return true;
}

// The record is read through the record set's own select, its tables and join
// included: a fetch by row id reads one table and would miss joined fields.
void EKovaRecordSet::ReloadRow() {
    // The select names and tables are the record set's own. With more than one table, the join
    // clause is ANDed before the row test. Without a row id nothing is read, and the edit stream
    // is closed either way.
    const std::vector<const char*> names = m_row.SelectNames();
    const std::string join = m_selectTables.size() > 1 ? m_table->GetJoinClause() : "";
    const std::string row = RowIdTest();
    KovaConstruct construct(m_selectTables, join.empty() ? row : join + " AND " + row);
    if (!names.empty() && !row.empty() && CheckEdit(construct.result()) == KV_SUCCESS &&
        CheckEdit(KV_stream_query(m_editStream, static_cast<int16_t>(names.size()), names.data(),
                                  construct.get())) == KV_SUCCESS &&
        CheckEdit(KV_stream_execute(m_editStream)) == KV_SUCCESS) {
        // A record deleted since it was read is an error, not an empty answer.
        const int32_t fetched = KV_stream_fetch(m_editStream);
        // Only a fetched row is read into m_row. On any failure the row keeps the values it had.
        if (CheckEdit(fetched == KV_FINISHED ? KV_ROW_NOT_FOUND : fetched) == KV_SUCCESS)
            ReadRow(m_editStream);
    }
    CloseEditStream();
}

bool EKovaRecordSet::CancelUpdate() {
    // Always answers true. Without an edit in progress there is nothing to undo.
    if (m_editMode == kNotEditing)
        return true;
    const bool closed = CloseEditStream();
    // An add is dropped by clearing the row. An edit reloads its values from the server only when
    // the stream closed cleanly, and it restores the feature saved by the first SetShape.
    if (m_editMode == kAdding) {
        ResetRow();
    } else if ((m_valuesChanged || m_shapeChanged) && m_rowId > 0) {
        if (m_valuesChanged && closed)
            ReloadRow();
        if (m_shapeChanged)
            KV_shape_duplicate(m_savedShape, m_feature);
    }
    ClearChanges();
    m_editMode = kNotEditing;
    return true;
}

// The row-id column is the first column the server describes.
std::string EKovaRecordSet::RowIdTest() const {
    const std::vector<KovaEditColumn>& columns = m_table->GetEditColumns();
    // Example: layer table s.t, first edit column ID and row id 42 give "s"."t"."ID" = 42.
    if (columns.empty() || m_rowId < 1 || m_rowId > INT32_MAX)
        return {};
    // 16 bytes hold any int32 in decimal, with its sign and terminator.
    char id[16];
    std::snprintf(id, sizeof id, "%d", static_cast<int32_t>(m_rowId));
    return QuoteTableName(m_table->GetLayerTable()) + "." + QuoteIdentifier(columns.front().name) +
           " = " + id;
}

int32_t EKovaRecordSet::DeleteByStatement() {
    // Without a usable row id, the answer is KV_NO_ROW_ID and nothing runs. Otherwise the
    // statement is prepared and run on the edit stream.
    const std::string row = RowIdTest();
    if (row.empty())
        return KV_NO_ROW_ID;
    const std::string sql =
        "DELETE FROM " + QuoteTableName(m_table->GetLayerTable()) + " WHERE " + row;
    const int32_t result = KV_stream_prepare_sql(m_editStream, sql.c_str());
    return result == KV_SUCCESS ? KV_stream_execute(m_editStream) : result;
}

bool EKovaRecordSet::DeleteRecord() {
    const int state = m_cursor.state();
    // Deleting needs a fetched record, a table that allows updates, and a row id from 1 to
    // INT32_MAX.
    if ((state != KovaCursor::kFirst && state != KovaCursor::kLater) || !CanUpdate() ||
        m_rowId < 1 || m_rowId > INT32_MAX)
        return false;
    // A pending edit is cancelled before the delete uses the edit stream.
    CancelUpdate();
    if (!MakeEditStream())
        return false;
    int32_t result = KV_stream_delete_row(m_editStream, m_table->GetLayerTable().c_str(),
                                          static_cast<int32_t>(m_rowId));
    // Release 3 servers may refuse to delete by row id; a statement of our own does it there.
    if (result == KV_STREAM_STATE && m_cursor.connection().GetMajorRelease() == 3)
        result = DeleteByStatement();
    // The result is recorded on the connection whatever it is.
    CheckEdit(result);
    if (result == KV_SUCCESS) {
        // After a delete, the later state makes the next MoveFirst query again, and row id 0 stops
        // the gone record from being edited or deleted again.
        m_cursor.setState(KovaCursor::kLater);
        m_rowId = 0;
    }
    CloseEditStream();
    return result == KV_SUCCESS;
}
