/*
 * Reads an ODBC data source table as an attribute table. The constructor connects, reads what the
 * driver supports, looks for a single-column primary key and opens the table, which describes its
 * columns into m_fields and the lowercase index m_fieldIndex. QueryValue fetches one field of the
 * row whose key matches and can keep whole rows in m_rowCache, while CreateRecordSet hands out
 * SqlRecordSet cursors that share this table's connection. Opens are counted, and only the last
 * Close clears the fields and the cache. Index statements and statistics go through short-lived
 * OdbcStatement handles on the same connection.
 */
#include "plugins/linktab/SqlTable.h"

#include <sqlext.h>

#include <algorithm>
#include <cctype>

#include "plugins/framework/Exceptions.h"
#include "plugins/framework/TextCompare.h"
#include "plugins/linktab/ColumnReader.h"
#include "plugins/linktab/OdbcEnvironment.h"
#include "plugins/linktab/OdbcStatement.h"
#include "plugins/linktab/SqlLiteral.h"
#include "plugins/linktab/SqlRecordSet.h"

E_IMPLEMENT_RUNTIME_CLASS(SqlTable, EAttributeTable)

namespace {

constexpr SQLSMALLINT kNameBufferSize = 129;

// SQL_SUCCESS_WITH_INFO counts as success here; calls that must give plain SQL_SUCCESS compare
// against it directly.
bool Succeeded(SQLRETURN result) {
    return result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO;
}

// ODBC takes non-const SQLCHAR pointers; the pointer holds only while the string lives unchanged.
SQLCHAR* Text(const std::string& text) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str()));
}

// Keys of m_fieldIndex are stored this way, so field look-ups ignore ASCII case; the unsigned char
// cast keeps tolower defined for bytes above 127.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A null value gives the empty string; otherwise the buffer is read as the NUL-terminated text an
// SQL_C_CHAR binding leaves.
std::string BoundText(const SQLCHAR* buffer, SQLLEN indicator) {
    if (indicator == SQL_NULL_DATA)
        return {};
    return reinterpret_cast<const char*>(buffer);
}

}  // namespace

SqlTable::SqlTable(const std::string& user, const std::string& password,
                   const std::string& dataSourceName, const std::string& tableName)
    : EAttributeTable(tableName),
      m_user(user),
      m_password(password),
      m_dataSourceName(dataSourceName) {
    // Set before Open, because opening sets the size to 0 when a field cannot be cached.
    m_cacheSize = DefaultCacheSize;
    Connect();
    if (m_connection == SQL_NULL_HDBC)
        return;
    // Driver info must come first: key discovery checks the conformance levels, and Open builds
    // its SELECT with the identifier quote.
    ReadDriverInfo();
    DiscoverKeyField();
    Open();
}

SqlTable::~SqlTable() {
    // Close takes back one open. If more remain, the count is forced to 1 so the second Close
    // reaches 0 and clears the state; three opens go 3 to 2, then 1, then 0.
    Close();
    if (m_openCount > 0) {
        m_openCount = 1;
        Close();
    }
    if (m_connection != SQL_NULL_HDBC) {
        // The connection is disconnected before its handle is freed, as ODBC requires.
        SQLDisconnect(m_connection);
        SQLFreeConnect(m_connection);
    }
    m_rowCache.Clear();
}

// A missing environment throws, while a failed allocation or connect leaves m_connection null and
// the constructor stops there.
void SqlTable::Connect() {
    SQLHENV environment = SharedOdbcEnvironment();
    if (environment == SQL_NULL_HENV)
        throw EException("Unable to allocate SQL environment handle");
    if (SQLAllocConnect(environment, &m_connection) != SQL_SUCCESS) {
        m_connection = SQL_NULL_HDBC;
        return;
    }
    SQLRETURN result = SQLConnect(m_connection, Text(m_dataSourceName), SQL_NTS, Text(m_user),
                                  SQL_NTS, Text(m_password), SQL_NTS);
    if (!Succeeded(result)) {
        SQLFreeConnect(m_connection);
        m_connection = SQL_NULL_HDBC;
    }
}

void SqlTable::ReadDriverInfo() {
    SQLSMALLINT length = 0;
    // Failed queries leave a conformance level of 0, which later turns key discovery off and
    // counts as no API conformance.
    if (!Succeeded(SQLGetInfo(m_connection, SQL_ODBC_SQL_CONFORMANCE, &m_sqlConformance,
                              sizeof m_sqlConformance, &length)))
        m_sqlConformance = 0;
    if (!Succeeded(SQLGetInfo(m_connection, SQL_ODBC_API_CONFORMANCE, &m_apiConformance,
                              sizeof m_apiConformance, &length)))
        m_apiConformance = 0;
    char text[255] = {};
    if (Succeeded(SQLGetInfo(m_connection, SQL_IDENTIFIER_QUOTE_CHAR, text, sizeof text, &length)))
        m_identifierQuote = text;
    // The buffer is cleared so that quote text left from the call above cannot be read as the
    // read-only answer.
    text[0] = '\0';
    if (Succeeded(SQLGetInfo(m_connection, SQL_DATA_SOURCE_READ_ONLY, text, sizeof text, &length)))
        m_readOnly = EqualsIgnoreCase(text, "Y");
}

// Only a driver of the extended SQL grammar and API level 2 is trusted to
// name primary keys; a key of exactly one column becomes the key field.
void SqlTable::DiscoverKeyField() {
    if (m_sqlConformance != SQL_OSC_EXTENDED || m_apiConformance != SQL_OAC_LEVEL2)
        return;
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return;
    SQLCHAR empty[] = "";
    // Catalog and schema are passed empty with length 0 and only the table name is given; anything
    // but SQL_SUCCESS leaves no key.
    if (SQLPrimaryKeys(statement.Get(), empty, 0, empty, 0, Text(m_name), SQL_NTS) != SQL_SUCCESS)
        return;
    SQLCHAR column[kNameBufferSize] = {};
    SQLLEN indicator = 0;
    // Column 4 of the SQLPrimaryKeys result is COLUMN_NAME.
    SQLBindCol(statement.Get(), 4, SQL_C_CHAR, column, sizeof column, &indicator);
    std::vector<std::string> names;
    for (;;) {
        SQLRETURN result = SQLFetch(statement.Get());
        if (result == SQL_NO_DATA_FOUND)
            break;
        // A row with SQL_SUCCESS_WITH_INFO is still taken; an error gives up and leaves the key
        // field as it was.
        if (result == SQL_ERROR || result == SQL_INVALID_HANDLE)
            return;
        names.push_back(BoundText(column, indicator));
    }
    // No key or a key of several columns leaves m_keyFieldName unchanged.
    if (names.size() == 1)
        m_keyFieldName = names.front();
}

std::string SqlTable::QuotedName() const {
    return QuoteIdentifier(m_name, m_identifierQuote);
}

// Names that are not fields, such as expressions, go in as given; fields are quoted in the table's
// own spelling.
std::string SqlTable::QuotedColumn(const std::string& column) {
    ETableField field;
    if (!GetFieldDefinition(column, field))
        return column;
    return QuoteIdentifier(field.m_name, m_identifierQuote);
}

bool SqlTable::Exists() {
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return false;
    // Only whether SQLColumns runs with SQL_SUCCESS counts; no row is fetched.
    return SQLColumns(statement.Get(), nullptr, 0, nullptr, 0, Text(m_name), SQL_NTS, nullptr, 0) ==
           SQL_SUCCESS;
}

bool SqlTable::Create(const std::vector<ETableField>&) {
    return false;
}

// Rows cached under another key field would answer for the wrong records.
bool SqlTable::SetKeyField(const std::string& name) {
    // Copied before the base class changes m_keyFieldName.
    std::string previous = m_keyFieldName;
    if (!EAttributeTable::SetKeyField(name))
        return false;
    if (!EqualsIgnoreCase(previous, m_keyFieldName))
        m_rowCache.Clear();
    return true;
}

bool SqlTable::CanEdit() {
    return !m_readOnly;
}

long SqlTable::GetNumRecords() {
    // Gives -1 when the driver has no API conformance, 0 when the statement or SQLStatistics
    // fails, and otherwise the cardinality of the SQL_TABLE_STAT row.
    if (m_apiConformance == SQL_OAC_NONE)
        return -1;
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return 0;
    if (SQLStatistics(statement.Get(), nullptr, 0, nullptr, 0, Text(m_name), SQL_NTS, SQL_INDEX_ALL,
                      SQL_ENSURE) != SQL_SUCCESS)
        return 0;
    SQLSMALLINT type = 0;
    SQLINTEGER cardinality = 0;
    SQLLEN typeIndicator = 0, cardinalityIndicator = 0;
    // In the SQLStatistics result, column 7 is TYPE and column 11 is CARDINALITY.
    SQLBindCol(statement.Get(), 7, SQL_C_SSHORT, &type, sizeof type, &typeIndicator);
    SQLBindCol(statement.Get(), 11, SQL_C_SLONG, &cardinality, sizeof cardinality,
               &cardinalityIndicator);
    long count = -1;
    for (;;) {
        SQLRETURN result = SQLFetch(statement.Get());
        // An error part-way through gives 0, not the count seen so far.
        if (result == SQL_ERROR)
            return 0;
        if (!Succeeded(result))
            break;
        if (typeIndicator != SQL_NULL_DATA && type == SQL_TABLE_STAT)
            count = cardinalityIndicator == SQL_NULL_DATA ? -1 : cardinality;
    }
    return count;
}

// Only unique indexes are asked for; the first index row on the column decides, and an index with
// a filter condition (column 13) does not count.
bool SqlTable::IsFieldIndexed(const std::string& name) {
    if (m_apiConformance == SQL_OAC_NONE)
        return false;
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return false;
    if (SQLStatistics(statement.Get(), nullptr, 0, nullptr, 0, Text(m_name), SQL_NTS,
                      SQL_INDEX_UNIQUE, SQL_ENSURE) != SQL_SUCCESS)
        return false;
    SQLSMALLINT type = 0;
    SQLCHAR column[kNameBufferSize] = {};
    SQLCHAR filter[kNameBufferSize] = {};
    SQLLEN typeIndicator = 0, columnIndicator = 0, filterIndicator = 0;
    SQLBindCol(statement.Get(), 7, SQL_C_SSHORT, &type, sizeof type, &typeIndicator);
    SQLBindCol(statement.Get(), 9, SQL_C_CHAR, column, sizeof column, &columnIndicator);
    SQLBindCol(statement.Get(), 13, SQL_C_CHAR, filter, sizeof filter, &filterIndicator);
    while (Succeeded(SQLFetch(statement.Get()))) {
        if (type != SQL_TABLE_STAT && EqualsIgnoreCase(BoundText(column, columnIndicator), name))
            return BoundText(filter, filterIndicator).empty();
        filter[0] = '\0';
    }
    return false;
}

bool SqlTable::ExecuteIndexStatement(const std::string& sql) {
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return false;
    SQLRETURN result = SQLExecDirect(statement.Get(), Text(sql), SQL_NTS);
    // SQL_SUCCESS_WITH_INFO counts as failure here as well.
    if (result != SQL_SUCCESS) {
        // Diagnostics are fetched so the driver can clear them, then dropped.
        SQLCHAR state[6], message[SQL_MAX_MESSAGE_LENGTH];
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLError(SQL_NULL_HENV, m_connection, statement.Get(), state, &native, message,
                 sizeof message, &length);
    }
    return result == SQL_SUCCESS;
}

// The index is named after the field it covers.
bool SqlTable::BuildIndex(const std::string& name, bool unique) {
    // The result is ignored so that a missing index does not stop the create; a field Name with
    // quote " gives CREATE INDEX "Name" ON "T" ( "Name" ).
    RemoveIndex(name);
    const std::string field = QuotedIndexName(name);
    return ExecuteIndexStatement(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " +
                                 field + " ON " + QuotedName() + " ( " + field + " )");
}

bool SqlTable::RemoveIndex(const std::string& name) {
    return ExecuteIndexStatement("DROP INDEX " + QuotedIndexName(name) + " ON " + QuotedName());
}

// Quoted even when it names no field: it is the caller's text, not SQL.
std::string SqlTable::QuotedIndexName(const std::string& field) {
    ETableField definition;
    return QuoteIdentifier(GetFieldDefinition(field, definition) ? definition.m_name : field,
                           m_identifierQuote);
}

bool SqlTable::UpdateIndices() {
    return false;
}

bool SqlTable::CanModifyIndex() {
    return !m_readOnly;
}

std::unique_ptr<ERecordSet> SqlTable::CreateRecordSet(const std::string& where,
                                                      const std::vector<std::string>* columns) {
    // The set is returned even when its query fails; it is then closed, and IsEOF reports true.
    auto recordSet = std::make_unique<SqlRecordSet>(*this, columns);
    recordSet->Query(where);
    return recordSet;
}

bool SqlTable::QueryValue(const std::string& field, const EDBValue& key, EDBValue& value) {
    // Look-ups need an open table and a key field, and go through the key's text.
    if (!m_isOpen || m_keyFieldName.empty())
        return false;
    // A field that is not in the table sets a null value.
    auto indexed = m_fieldIndex.find(Lower(field));
    if (indexed == m_fieldIndex.end()) {
        value.SetNull();
        return false;
    }
    const auto wanted = static_cast<std::size_t>(indexed->second);
    std::string keyText = key.GetString();
    // A cached row answers without touching the data source.
    if (const RowCache::Row* row = m_rowCache.Find(keyText)) {
        value = (*row)[wanted];
        return true;
    }
    // A field of unknown type returns false and leaves the value untouched.
    if (m_fields[wanted].m_type == eFieldTypeUnknown)
        return false;
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return false;
    // SELECT * keeps column i + 1 matching m_fields[i] as LoadFields described them.
    std::string sql = "SELECT * FROM " + QuotedName() + " WHERE " + QuotedColumn(m_keyFieldName) +
                      " = " + SqlLiteral(key);
    // Only SQL_SUCCESS counts, so a key that matches no row gives null and false.
    if (SQLExecDirect(statement.Get(), Text(sql), SQL_NTS) != SQL_SUCCESS ||
        SQLFetch(statement.Get()) != SQL_SUCCESS) {
        value.SetNull();
        return false;
    }
    // Date and binary fields are refused; ReadColumn's own result is not checked.
    auto read = [&](std::size_t index, EDBValue& out) {
        const ETableField& definition = m_fields[index];
        if (definition.m_type == eFieldTypeDate || definition.m_type == eFieldTypeBinary)
            return false;
        ReadColumn(statement.Get(), static_cast<SQLUSMALLINT>(index + 1), definition, out);
        return true;
    };
    // With caching off, only the wanted column is read.
    if (m_cacheSize < 1) {
        if (!read(wanted, value)) {
            value.SetNull();
            return false;
        }
        return true;
    }
    // Every column is read in ascending order, which is the order SQLGetData allows on any driver;
    // then the wanted value is taken from the row.
    RowCache::Row row(m_fields.size());
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        // Any unreadable column fails the whole look-up, and nothing is cached.
        if (!read(i, row[i])) {
            value.SetNull();
            return false;
        }
    }
    // The caller gets the value before booleans are turned into integers in the cached row.
    value = row[wanted];
    // Cached booleans are kept as the fetched number.
    for (EDBValue& cell : row) {
        if (cell.GetKind() == EDBValue::kBoolean)
            cell.SetInteger(cell.GetInteger());
    }
    statement.Drop();
    // Add ignores a key it holds already and keeps at most m_cacheSize - 1 rows.
    m_rowCache.Add(keyText, std::move(row), m_cacheSize);
    return true;
}

void SqlTable::Close() {
    // Only the close that brings the count to 0 clears the open state, the cache and the field
    // index.
    if (m_openCount > 0)
        --m_openCount;
    if (m_openCount == 0) {
        m_isOpen = false;
        m_rowCache.Clear();
        m_fieldIndex.clear();
    }
}

void SqlTable::ClearCache() {
    m_rowCache.Clear();
}

bool SqlTable::OpenWithMode(int mode) {
    // Each call counts, even one that finds the table open in the same mode. A new mode takes back
    // one open through Close and loads the fields again.
    ++m_openCount;
    if (m_isOpen) {
        if (mode == m_openMode)
            return true;
        Close();
    }
    m_openMode = mode;
    std::lock_guard lock(m_lock);
    // Fields are loaded while m_lock is held.
    if (!LoadFields())
        return false;
    m_isOpen = true;
    // Any field that cannot be cached turns the row cache off.
    if (HasUncacheableField())
        m_cacheSize = 0;
    return true;
}

// Describes the columns of a prepared, never executed SELECT *. A table
// whose columns cannot be described (a missing table) does not open.
bool SqlTable::LoadFields() {
    m_fields.clear();
    m_fieldIndex.clear();
    OdbcStatement statement(m_connection);
    if (!statement.IsValid())
        return false;
    std::string sql = "SELECT * FROM " + QuotedName();
    // A failed prepare leaves no fields, so the open fails. The loop stops at the first column
    // that cannot be described, so m_fields ends up holding columns 1 to n in order.
    if (SQLPrepare(statement.Get(), Text(sql), SQL_NTS) == SQL_SUCCESS) {
        for (SQLUSMALLINT column = 1;; ++column) {
            SQLCHAR name[65] = {};
            SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
            SQLULEN size = 0;
            SQLLEN length = 0;
            if (!Succeeded(SQLDescribeCol(statement.Get(), column, name, sizeof name, &nameLength,
                                          &sqlType, &size, &decimals, &nullable)) ||
                !Succeeded(SQLColAttributes(statement.Get(), column, SQL_COLUMN_LENGTH, nullptr, 0,
                                            nullptr, &length)))
                break;
            // The field takes its length from SQL_COLUMN_LENGTH, its size from the described
            // column size, and its scale from decimals.
            m_fields.emplace_back(reinterpret_cast<char*>(name), FieldTypeOfSqlType(sqlType),
                                  static_cast<long>(length), static_cast<int>(size), decimals);
        }
    }
    // Dropped through OdbcStatement, which closes the never-executed statement before the drop.
    statement.Drop();
    // When two names differ only in case, emplace keeps the first.
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        m_fieldIndex.emplace(Lower(m_fields[i].m_name), static_cast<int>(i));
    return !m_fields.empty();
}

bool SqlTable::HasUncacheableField() const {
    return std::any_of(m_fields.begin(), m_fields.end(), [](const ETableField& field) {
        return !IsCacheableFieldType(field.m_type);
    });
}

void SqlTable::SetCacheSize(int size) {
    // Rows held under the old capacity are dropped first; after the base class sets the size, a
    // field that cannot be cached forces it back to 0.
    m_rowCache.Clear();
    EAttributeTable::SetCacheSize(size);
    if (HasUncacheableField())
        m_cacheSize = 0;
}
