// An ODBC table served as an attribute table: connection and driver
// abilities, field definitions, key look-ups with a cache of whole rows,
// record counts and single-column indexes. Nothing here changes records.
#pragma once

#include <sql.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/AttributeTable.h"
#include "plugins/linktab/RowCache.h"

class SqlTable : public EAttributeTable {
    E_DECLARE_RUNTIME_CLASS(SqlTable)
  public:
    // Connects to `dataSourceName` and opens `tableName`. Throws EException
    // with "Unable to allocate SQL environment handle" when there is no ODBC
    // environment; a failed connection leaves the table closed.
    SqlTable(const std::string& user, const std::string& password,
             const std::string& dataSourceName, const std::string& tableName);
    ~SqlTable() override;
    SqlTable(const SqlTable&) = delete;
    SqlTable& operator=(const SqlTable&) = delete;

    SQLHDBC GetConnection() const { return m_connection; }
    const std::string& GetIdentifierQuote() const { return m_identifierQuote; }
    int GetSqlConformance() const { return m_sqlConformance; }
    int GetApiConformance() const { return m_apiConformance; }
    // Names as they go into statements: in the driver's identifier quote, a
    // field spelt as the table spells it. A column that is no field (an
    // expression) is the caller's SQL and stays as it is.
    std::string QuotedName() const;
    std::string QuotedColumn(const std::string& column);

    bool Exists() override;
    bool Create(const std::vector<ETableField>& fields) override;
    bool SetKeyField(const std::string& name) override;
    bool CanEdit() override;
    long GetNumRecords() override;
    bool IsFieldIndexed(const std::string& name) override;
    bool BuildIndex(const std::string& name, bool unique) override;
    bool RemoveIndex(const std::string& name) override;
    bool UpdateIndices() override;
    bool CanModifyIndex() override;
    std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                const std::vector<std::string>* columns) override;
    bool QueryValue(const std::string& field, const EDBValue& key, EDBValue& value) override;
    void Close() override;
    void ClearCache() override;
    bool OpenWithMode(int mode) override;
    void SetCacheSize(int size) override;

  private:
    void Connect();
    void ReadDriverInfo();
    void DiscoverKeyField();
    bool LoadFields();
    bool HasUncacheableField() const;
    std::string QuotedIndexName(const std::string& field);
    // Runs `sql` on a new statement; true only for SQL_SUCCESS.
    bool ExecuteIndexStatement(const std::string& sql);

    std::string m_user;
    std::string m_password;
    std::string m_dataSourceName;
    SQLHDBC m_connection = SQL_NULL_HDBC;
    int m_openMode = 0;
    SQLSMALLINT m_sqlConformance = 0;
    SQLSMALLINT m_apiConformance = 0;
    std::string m_identifierQuote;
    bool m_readOnly = false;
    std::map<std::string, int> m_fieldIndex;
    RowCache m_rowCache;
};
