/*
 * Reads a shapeless server table through the table's connection, one row at a time through a
 * KovaCursor. Query prepares the cursor, keeps the where clause, resets the row buffer to the
 * table's fields and calls MoveFirst. MoveFirst runs Execute, which builds the column list and
 * sends the query, then fetches one row with MoveNext. The cursor's state drives every step: a
 * negative state means failure, kFirst means the first row is loaded, and kPastEnd means the rows
 * are used up.
 */
#include "plugins/kovasrc/EKovaAttRecordSet.h"

#include "plugins/framework/TextCompare.h"
#include "plugins/kovasrc/KovaAttributeTable.h"

E_IMPLEMENT_RUNTIME_CLASS(EKovaAttRecordSet, ERecordSet)

EKovaAttRecordSet::EKovaAttRecordSet(KovaAttributeTable& table,
                                     const std::vector<std::string>* columns)
    : KovaValueRecordSet(columns, table.GetConnection()), m_table(&table) {
    // Counts as open from construction, before any Query.
    m_isOpen = true;
}

ETable* EKovaAttRecordSet::GetTable() {
    return m_table;
}

bool EKovaAttRecordSet::Query(const std::string& where) {
    if (!m_cursor.Prepare())
        return false;
    m_where = where;
    m_row.Reset(m_table->GetFields());
    m_cursor.Restart();
    return MoveFirst();
}

bool EKovaAttRecordSet::Execute() {
    m_row.ClearSelect();
    // With no column list, the table's own select list is used; otherwise each column is qualified
    // with the table name and tied to its field index.
    if (!m_columns) {
        m_row.Select(m_table->GetSelectList());
    } else {
        for (const std::string& column : *m_columns)
            m_row.Select(m_table->GetName() + "." + column, GetFieldIndex(column));
    }
    // An empty list or one over KV_MAX_QUERY_COLUMNS fails with KV_INVALID_ARGUMENT before any
    // server call.
    if (m_row.SelectSize() == 0 || m_row.SelectSize() > KV_MAX_QUERY_COLUMNS)
        return m_cursor.Fail(KV_INVALID_ARGUMENT);
    const std::vector<const char*> names = m_row.SelectNames();
    KovaConstruct construct({m_table->GetName()}, m_where);
    if (construct.result() != KV_SUCCESS)
        return m_cursor.Fail(construct.result());
    if (m_cursor.Check(KV_stream_query(m_cursor.stream(), static_cast<int16_t>(names.size()),
                                       names.data(), construct.get())) < 0 ||
        m_cursor.Check(KV_stream_execute(m_cursor.stream())) < 0)
        return m_cursor.Fail(m_cursor.lastResult());
    return true;
}

bool EKovaAttRecordSet::MoveFirst() {
    const int state = m_cursor.state();
    if (state < 0)
        return false;
    // Already at the first row, so a repeated MoveFirst or Reset fetches nothing again.
    if (state == KovaCursor::kFirst)
        return true;
    // Any state other than kExecuted needs a freshly prepared cursor before re-running the query.
    if (state != KovaCursor::kExecuted) {
        if (!m_cursor.Prepare())
            return false;
        m_cursor.Restart();
    }
    if (!Execute() || !MoveNext())
        return false;
    // The state becomes kFirst only if a row was fetched; an empty result stays kPastEnd.
    if (m_cursor.state() != KovaCursor::kPastEnd)
        m_cursor.setState(KovaCursor::kFirst);
    return true;
}

bool EKovaAttRecordSet::MoveNext() {
    if (m_cursor.state() < 0 || m_cursor.state() == KovaCursor::kPastEnd)
        return false;
    const int32_t result = m_cursor.Fetch();
    // Running out of rows ends the cursor but still returns true; callers learn of the end from
    // the cursor state.
    if (result == KV_FINISHED) {
        m_cursor.End();
        return true;
    }
    if (result != KV_SUCCESS)
        return false;
    m_row.Read(m_cursor.stream(), [this](int32_t code) { return m_cursor.Check(code); });
    return true;
}

int EKovaAttRecordSet::GetFieldIndex(const std::string& name) {
    const std::vector<ETableField>& fields = m_row.fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (EqualsIgnoreCase(fields[i].m_name, name))
            return static_cast<int>(i);
    }
    return -1;
}

EDBValue EKovaAttRecordSet::ValueAt(int index) {
    const int state = m_cursor.state();
    // Gives a null value unless the cursor state is positive and not past the end, meaning a row
    // has been read.
    if (state <= 0 || state == KovaCursor::kPastEnd)
        return {};
    return m_row.At(index);
}

bool EKovaAttRecordSet::ComputeColumnStats(const std::string& column, EColumnStats& stats) {
    return ComputeServerStats(*m_table->GetConnection(), column, {m_table->GetName()}, m_where,
                              stats);
}
