#include "plugins/linktab/SqlRecordSet.h"

#include <sqlext.h>

#include <algorithm>

#include "plugins/framework/TextCompare.h"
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

// The columns as a select list, each as the table puts it into statements.
std::string SelectList(SqlTable& table, const std::vector<std::string>& columns) {
    std::string joined;
    for (const std::string& column : columns) {
        if (!joined.empty())
            joined += ", ";
        joined += table.QuotedColumn(column);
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
    // The clause is the caller's SQL and goes in as it is.
    m_statementText =
        "SELECT " + SelectList(m_table, m_columnNames) + " FROM " + m_table.QuotedName();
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
    m_onRow = false;
    m_lastResult = SQLPrepare(m_statement.Get(), Text(m_statementText), SQL_NTS);
    if (m_lastResult == SQL_SUCCESS)
        m_lastResult = SQLExecute(m_statement.Get());
    return m_lastResult == SQL_SUCCESS;
}

// Columns that are not fields of the table (expressions) are read as text.
// The leading columns that are not binary are bound, so that each fetch fills
// them without a call per value; the others are read with SQLGetData, which
// ODBC allows only after the last bound column.
void SqlRecordSet::BindColumns() {
    Unbind();
    m_bindings.clear();
    std::size_t rowWords = 0;
    bool binding = true;
    for (std::size_t i = 0; i < m_columnNames.size(); ++i) {
        ColumnBinding column;
        column.index = static_cast<int>(i);
        column.number = static_cast<SQLUSMALLINT>(i + 1);
        column.name = m_columnNames[i].substr(0, kMaxBindingName);
        if (!m_table.GetFieldDefinition(m_columnNames[i], column.field))
            column.field = ETableField(m_columnNames[i], eFieldTypeVarText, kMaxTextLength);
        column.transfer = TransferOf(column.field);
        binding = binding && column.transfer;
        if (binding) {
            column.bound = true;
            column.offset = rowWords;
            rowWords += (static_cast<std::size_t>(column.transfer->size) + sizeof(SQLDOUBLE) - 1) /
                        sizeof(SQLDOUBLE);
        }
        m_bindings.push_back(std::move(column));
    }
    // Sized once: the driver keeps the addresses until the statement is unbound.
    m_row.assign(rowWords, 0.0);
    m_indicators.assign(m_bindings.size(), SQL_NULL_DATA);
    for (ColumnBinding& column : m_bindings) {
        if (column.bound &&
            !Succeeded(SQLBindCol(m_statement.Get(), column.number, column.transfer->cType,
                                  m_row.data() + column.offset, column.transfer->size,
                                  &m_indicators[static_cast<std::size_t>(column.index)]))) {
            Unbind();
            return;
        }
    }
}

// Every column is read with SQLGetData again.
void SqlRecordSet::Unbind() {
    if (m_statement.IsValid())
        SQLFreeStmt(m_statement.Get(), SQL_UNBIND);
    for (ColumnBinding& column : m_bindings)
        column.bound = false;
}

bool SqlRecordSet::Open() {
    return Query({});
}

void SqlRecordSet::Close() {
    m_isOpen = false;
    m_onRow = false;
    m_statement.Drop();  // before the buffers bound to it go
    m_bindings.clear();
    m_columnNames.clear();
}

bool SqlRecordSet::Reset() {
    m_position = 0;
    m_onRow = false;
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
    m_onRow = m_lastResult != SQL_NO_DATA_FOUND;
    return m_onRow;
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
    std::string sql = "SELECT " + SelectList(m_table, m_columnNames) + " FROM " +
                      m_table.QuotedName() + " WHERE ";
    if (!m_whereClause.empty())
        sql += m_whereClause + " AND ";
    sql += m_table.QuotedColumn(keyField) + " = " + SqlLiteral(key);
    m_currentKey = key;
    // The open cursor of the query is closed so the statement can run another.
    SQLFreeStmt(m_statement.Get(), SQL_CLOSE);
    m_statementReplaced = true;
    m_onRow = false;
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

// A look-up per value read. A scan mostly reads the columns in select-list order
// and spells them as the list does: the column after the last one found is
// tried first, then every column as spelt, and only then is case folded.
const SqlRecordSet::ColumnBinding* SqlRecordSet::FindBinding(const std::string& name) const {
    const std::size_t count = m_columnNames.size();
    std::size_t found = count;
    if (m_nextLookup < count && m_columnNames[m_nextLookup] == name)
        found = m_nextLookup;
    for (std::size_t i = 0; i < count && found == count; ++i) {
        if (m_columnNames[i] == name)
            found = i;
    }
    for (std::size_t i = 0; i < count && found == count; ++i) {
        if (EqualsIgnoreCase(m_columnNames[i], name))
            found = i;
    }
    if (found == count)
        return nullptr;
    m_nextLookup = found + 1 < count ? found + 1 : 0;
    return &m_bindings[found];
}

bool SqlRecordSet::QueryFieldValue(const std::string& name, EDBValue& value) {
    const ColumnBinding* binding = FindBinding(name);
    if (!binding || binding->field.m_type < eFieldTypeFixedText ||
        binding->field.m_type > eFieldTypeBinary)
        return false;
    if (binding->bound) {
        // Off a row the driver would refuse the read; the value is null as it was then.
        if (m_onRow)
            ValueFromBuffer(binding->field, *binding->transfer, m_row.data() + binding->offset,
                            m_indicators[static_cast<std::size_t>(binding->index)], value);
        else
            value.SetNull();
        return true;
    }
    ColumnRead read = ReadColumn(m_statement.Get(), binding->number, binding->field, value);
    if (read == ColumnRead::kAlreadyRead)
        return RereadColumn(*binding, value);
    return read != ColumnRead::kBroken;
}

bool SqlRecordSet::RereadColumn(const ColumnBinding& binding, EDBValue& value) {
    value.SetNull();
    if (m_columnNames.size() < 2)
        return true;
    // Another column read with SQLGetData rearms it on every driver; a bound one
    // only where the driver reads bound columns too.
    auto other = std::find_if(m_bindings.begin(), m_bindings.end(), [&](const auto& column) {
        return !column.bound && column.number != binding.number;
    });
    if (other == m_bindings.end())
        other = m_bindings.begin() + (binding.number == 1 ? 1 : 0);
    EDBValue scratch;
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
