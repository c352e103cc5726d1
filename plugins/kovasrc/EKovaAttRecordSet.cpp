#include "plugins/kovasrc/EKovaAttRecordSet.h"

#include "plugins/framework/TextCompare.h"
#include "plugins/kovasrc/KovaAttributeTable.h"

E_IMPLEMENT_RUNTIME_CLASS(EKovaAttRecordSet, ERecordSet)

EKovaAttRecordSet::EKovaAttRecordSet(KovaAttributeTable& table,
                                     const std::vector<std::string>* columns)
    : KovaValueRecordSet(columns), m_table(&table), m_cursor(table.GetConnection()) {
    m_isOpen = true;
}

ETable* EKovaAttRecordSet::GetTable() {
    return m_table;
}

bool EKovaAttRecordSet::Query(const std::string& where) {
    if (!m_cursor.Prepare())
        return false;
    m_where = where;
    m_fields = m_table->GetFields();
    m_values.assign(m_fields.size(), EDBValue());
    m_cursor.Restart();
    return MoveFirst();
}

bool EKovaAttRecordSet::Execute() {
    std::vector<std::string> select;
    m_selectFields.clear();
    if (!m_columns) {
        for (const KovaSelectColumn& column : m_table->GetSelectList()) {
            select.push_back(column.name);
            m_selectFields.push_back(column.field);
        }
    } else {
        for (const std::string& column : *m_columns) {
            select.push_back(m_table->GetName() + "." + column);
            m_selectFields.push_back(GetFieldIndex(column));
        }
    }
    if (select.empty() || select.size() > KV_MAX_QUERY_COLUMNS)
        return m_cursor.Fail(KV_INVALID_ARGUMENT);
    std::vector<const char*> names;
    for (const std::string& name : select)
        names.push_back(name.c_str());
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
    if (state == KovaCursor::kFirst)
        return true;
    if (state != KovaCursor::kExecuted) {
        if (!m_cursor.Prepare())
            return false;
        m_cursor.Restart();
    }
    if (!Execute() || !MoveNext())
        return false;
    if (m_cursor.state() != KovaCursor::kPastEnd)
        m_cursor.setState(KovaCursor::kFirst);
    return true;
}

bool EKovaAttRecordSet::MoveNext() {
    if (m_cursor.state() < 0 || m_cursor.state() == KovaCursor::kPastEnd)
        return false;
    const int32_t result = m_cursor.Fetch();
    if (result == KV_FINISHED) {
        m_cursor.End();
        return true;
    }
    if (result != KV_SUCCESS)
        return false;
    for (std::size_t i = 0; i < m_selectFields.size(); ++i) {
        const int field = m_selectFields[i];
        if (field >= 0 && field < static_cast<int>(m_fields.size()))
            m_cursor.Check(ReadColumnValue(m_cursor.stream(), static_cast<int16_t>(i + 1),
                                           m_fields[field], m_values[field]));
    }
    return true;
}

bool EKovaAttRecordSet::Move(long n) {
    if (m_cursor.state() <= 0 || n < 0)
        return false;
    for (long i = 0; i < n; ++i) {
        if (!MoveNext())
            return false;
    }
    return true;
}

bool EKovaAttRecordSet::IsEOF() {
    return m_cursor.state() == KovaCursor::kPastEnd || m_cursor.state() == KovaCursor::kError;
}

int EKovaAttRecordSet::GetFieldIndex(const std::string& name) {
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        if (EqualsIgnoreCase(m_fields[i].m_name, name))
            return static_cast<int>(i);
    }
    return -1;
}

EDBValue EKovaAttRecordSet::ValueAt(int index) {
    const int state = m_cursor.state();
    if (state <= 0 || state == KovaCursor::kPastEnd || index < 0 ||
        index >= static_cast<int>(m_values.size()))
        return {};
    return m_values[index];
}

bool EKovaAttRecordSet::ComputeColumnStats(const std::string& column, EColumnStats& stats) {
    return ComputeServerStats(*m_table->GetConnection(), column, {m_table->GetName()}, m_where,
                              stats);
}
