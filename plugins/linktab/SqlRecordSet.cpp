#include "plugins/linktab/SqlRecordSet.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "plugins/framework/TextCompare.h"
#include "plugins/linktab/ColumnReader.h"
#include "plugins/linktab/SqlLiteral.h"
#include "plugins/linktab/SqlTable.h"

E_IMPLEMENT_RUNTIME_CLASS(SqlRecordSet, ERecordSet)

namespace {

constexpr std::size_t kMaxBindingName = 79;

bool Succeeded(SQLRETURN result) {
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

SQLCHAR* Text(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The names joined by ", ", each wrapped in `quote` (none when empty).
std::string Join(const std::vector<std::string>& names, const std::string& quote) {
    std::string joined;
    for (const std::string& name : names) {
        if (!joined.empty())
            joined += ", ";
        joined += QuoteIdentifier(name, quote);
    }
    return joined;
}

}  // namespace

SqlRecordSet::SqlRecordSet(SqlTable& table, const std::vector<std::string>* columns)
    : ERecordSet(columns), m_connection(table.GetConnection()), m_table(table) {}

SqlRecordSet::~SqlRecordSet() {
    Close();
}

bool SqlRecordSet::Query(const std::string& where) {
    if (m_isOpen)
        Close();
    if (!m_table.IsOpen() && !m_table.Open())
        return false;
    m_whereClause = where == "*" ? std::string() : where;
    if (!m_statement.Allocate(m_connection)) {
        Close();
        return false;
    }
    if (m_columns) {
        m_columnNames = *m_columns;
    } else {
        m_columnNames.clear();
        for (const ETableField& field : m_table.GetFields())
            m_columnNames.push_back(field.m_name);
    }
    // Names and the clause are the caller's SQL and go in as they are.
    m_statementText = "SELECT " + Join(m_columnNames, {}) + " FROM " + m_table.GetName();
    if (!m_whereClause.empty())
        m_statementText += " WHERE " + m_whereClause;
    if (!PrepareAndExecute()) {
        Close();
        return false;
    }
    BindColumns();
    m_position = -1;
    m_isOpen = true;
    MoveFirst();
    return true;
}

bool SqlRecordSet::PrepareAndExecute() {
    m_statementReplaced = false;
    m_lastResult = SQLPrepare(m_statement.Get(), Text(m_statementText), SQL_NTS);
    if (m_lastResult == SQL_SUCCESS)
        m_lastResult = SQLExecute(m_statement.Get());
    return m_lastResult == SQL_SUCCESS;
}

// Columns that are not fields of the table (expressions) are read as text.
void SqlRecordSet::BindColumns() {
    m_columnMap.clear();
    for (std::size_t i = 0; i < m_columnNames.size(); ++i) {
        ColumnBinding binding;
        binding.index = static_cast<int>(i);
        binding.number = static_cast<SQLUSMALLINT>(i + 1);
        binding.name = m_columnNames[i].substr(0, kMaxBindingName);
        if (!m_table.GetFieldDefinition(m_columnNames[i], binding.field))
            binding.field = ETableField(m_columnNames[i], eFieldTypeVarText, kMaxTextLength);
        m_columnMap.emplace(Upper(m_columnNames[i]), std::move(binding));
    }
}

bool SqlRecordSet::Open() {
    return Query({});
}

void SqlRecordSet::Close() {
    m_isOpen = false;
    m_columnMap.clear();
    m_columnNames.clear();
    m_statement.Drop();
}

bool SqlRecordSet::Reset() {
    m_position = 0;
    if (!m_statement.IsValid())
        return true;
    // An ODBC 3 driver keeps the cursor open after SQLCancel, where ODBC 2
    // closed it; closing it here lets the statement run again on both.
    SQLCancel(m_statement.Get());
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    bool executed;
    if (m_statementReplaced) {
        executed = PrepareAndExecute();
    } else {
        m_lastResult = SQLExecute(m_statement.Get());
        executed = m_lastResult == SQL_SUCCESS;
    }
    if (!executed)
        Close();
    return executed;
}

bool SqlRecordSet::CapabilityQuery1() {
    return m_table.CanEdit();
}

bool SqlRecordSet::CapabilityQuery2() {
    return true;
}

bool SqlRecordSet::CapabilityQuery3() {
    return !m_statement.IsValid();
}

bool SqlRecordSet::CapabilityQuery4() {
    return false;
}

bool SqlRecordSet::CanUpdate() {
    return m_table.CanEdit();
}

ETable* SqlRecordSet::GetTable() {
    return &m_table;
}

bool SqlRecordSet::IsBOF() {
    return m_isOpen && m_position == 0;
}

bool SqlRecordSet::IsEOF() {
    return !m_isOpen || !Succeeded(m_lastResult);
}

// A failing fetch ends the walk like the end of the result does, so a
// connection lost in the middle of a scan cannot keep a loop going.
bool SqlRecordSet::Fetch() {
    m_lastResult = SQLFetch(m_statement.Get());
    if (!Succeeded(m_lastResult))
        m_lastResult = SQL_NO_DATA_FOUND;
    return m_lastResult != SQL_NO_DATA_FOUND;
}

bool SqlRecordSet::MoveFirst() {
    if (!m_isOpen)
        return false;
    if (m_position == 0)
        return true;
    if (m_position > 0 && !Reset())
        return false;
    if (!Fetch())
        return false;
    m_position = 0;
    QueryKeyValue(m_currentKey);
    return true;
}

bool SqlRecordSet::MoveNext() {
    if (!m_isOpen || IsEOF())
        return false;
    if (!Fetch())
        return false;
    ++m_position;
    QueryKeyValue(m_currentKey);
    return true;
}

bool SqlRecordSet::MovePrevious() {
    return false;
}

bool SqlRecordSet::Move(long n) {
    if (n < 0)
        return false;
    for (; n > 0; --n) {
        if (!MoveNext())
            return false;
    }
    return true;
}

bool SqlRecordSet::CanMoveTo() {
    return false;
}

bool SqlRecordSet::MoveTo(long) {
    return false;
}

long SqlRecordSet::GetPosition() {
    return -1;
}

bool SqlRecordSet::FindKey(const EDBValue& key) {
    const std::string& keyField = m_table.GetKeyField();
    if (keyField.empty() || !m_statement.IsValid())
        return false;
    if (EqualsIgnoreCase(m_currentKey.GetString(), key.GetString()))
        return true;
    const std::string& quote = m_table.GetIdentifierQuote();
    std::string sql = "SELECT " + Join(m_columnNames, quote) + " FROM " +
                      QuoteIdentifier(m_table.GetName(), quote) + " WHERE ";
    if (!m_whereClause.empty())
        sql += m_whereClause + " AND ";
    sql += QuoteIdentifier(keyField, quote) + " = " + SqlLiteral(key);
    m_currentKey = key;
    // The open cursor of the query is closed so the statement can run another.
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    m_statementReplaced = true;
    m_lastResult = SQLExecDirect(m_statement.Get(), Text(sql), SQL_NTS);
    if (!Succeeded(m_lastResult))
        return false;
    return Fetch();
}

int SqlRecordSet::GetFieldIndex(const std::string& name) {
    for (std::size_t i = 0; i < m_columnNames.size(); ++i) {
        if (EqualsIgnoreCase(m_columnNames[i], name))
            return static_cast<int>(i);
    }
    return -1;
}

bool SqlRecordSet::QueryRealAt(int index, double& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_columnNames.size()) {
        value = 0.0;
        return false;
    }
    EDBValue read;
    if (!QueryFieldValue(m_columnNames[static_cast<std::size_t>(index)], read))
        return false;
    value = read.GetReal();
    return true;
}

bool SqlRecordSet::QueryStringAt(int index, std::string& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_columnNames.size()) {
        value.clear();
        return false;
    }
    EDBValue read;
    if (!QueryFieldValue(m_columnNames[static_cast<std::size_t>(index)], read))
        return false;
    value = read.GetString();
    return true;
}

const SqlRecordSet::ColumnBinding* SqlRecordSet::FindBinding(const std::string& name) const {
    auto found = m_columnMap.find(Upper(name));
    return found == m_columnMap.end() ? nullptr : &found->second;
}

bool SqlRecordSet::QueryFieldValue(const std::string& name, EDBValue& value) {
    const ColumnBinding* binding = FindBinding(name);
    if (!binding || binding->field.m_type < eFieldTypeFixedText ||
        binding->field.m_type > eFieldTypeBinary)
        return false;
    ColumnRead read = ReadColumn(m_statement.Get(), binding->number, binding->field, value);
    if (read == ColumnRead::kAlreadyRead)
        return RereadColumn(*binding, value);
    return read != ColumnRead::kBroken;
}

bool SqlRecordSet::RereadColumn(const ColumnBinding& binding, EDBValue& value) {
    value.SetNull();
    if (m_columnNames.size() < 2)
        return true;
    const std::string& otherName = m_columnNames[binding.number == 1 ? 1 : 0];
    const ColumnBinding* other = FindBinding(otherName);
    EDBValue scratch;
    if (!other)
        return true;
    ColumnRead rearm = ReadColumn(m_statement.Get(), other->number, other->field, scratch);
    if (rearm == ColumnRead::kFailed || rearm == ColumnRead::kBroken)
        return true;
    ColumnRead read = ReadColumn(m_statement.Get(), binding.number, binding.field, value);
    if (read == ColumnRead::kAlreadyRead)
        value.SetNull();
    return read != ColumnRead::kBroken;
}

bool SqlRecordSet::QueryKeyValue(EDBValue& value) {
    const std::string& keyField = m_table.GetKeyField();
    if (keyField.empty()) {
        value.SetNull();
        return false;
    }
    return QueryFieldValue(keyField, value);
}
