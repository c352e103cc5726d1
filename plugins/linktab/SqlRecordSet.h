// A forward cursor over one query on an ODBC table: moves record by record
// and hands out column values, the current key value and a key search.
// Editing and transactions keep the framework's refusals; there are no shapes.
#pragma once

#include <sql.h>

#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/RecordSet.h"
#include "plugins/framework/TableField.h"
#include "plugins/linktab/ColumnReader.h"
#include "plugins/linktab/OdbcStatement.h"

class SqlTable;

class SqlRecordSet : public ERecordSet {
    E_DECLARE_RUNTIME_CLASS(SqlRecordSet)
  public:
    // Reads `table` (which must outlive the set) through its connection;
    // `columns` null selects every field of the table.
    SqlRecordSet(SqlTable& table, const std::vector<std::string>* columns);
    ~SqlRecordSet() override;
    SqlRecordSet(const SqlRecordSet&) = delete;
    SqlRecordSet& operator=(const SqlRecordSet&) = delete;

    // Runs the query with `where` ("" or "*" selects every record) and moves
    // to the first record; false when the query could not run (the set is
    // then closed).
    bool Query(const std::string& where);
    // The SELECT the set last prepared.
    const std::string& GetStatementText() const { return m_statementText; }

    bool Open() override;
    void Close() override;
    bool Reset() override;
    bool CapabilityQuery1() override;
    bool CapabilityQuery2() override;
    bool CapabilityQuery3() override;
    bool CapabilityQuery4() override;
    bool CanUpdate() override;
    ETable* GetTable() override;
    bool IsBOF() override;
    bool IsEOF() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool Move(long n) override;
    bool CanMoveTo() override;
    bool MoveTo(long position) override;
    long GetPosition() override;
    bool FindKey(const EDBValue& key) override;
    int GetFieldIndex(const std::string& name) override;
    bool QueryRealAt(int index, double& value) override;
    bool QueryStringAt(int index, std::string& value) override;
    bool QueryFieldValue(const std::string& name, EDBValue& value) override;
    bool QueryKeyValue(EDBValue& value) override;

  private:
    struct ColumnBinding {
        int index = 0;                           // in the select list
        SQLUSMALLINT number = 1;                 // index + 1
        std::string name;                        // at most 79 characters
        ETableField field;                       // type, length, precision, scale
        std::optional<ColumnTransfer> transfer;  // nothing for binary and unknown types
        bool bound = false;                      // filled by each fetch, at offset in m_row
        std::size_t offset = 0;
    };

    void BindColumns();
    void Unbind();
    // Fetches the next row; false at the end of the result or on an error,
    // both of which leave the set at its end.
    bool Fetch();
    bool PrepareAndExecute();
    const ColumnBinding* FindBinding(const std::string& name) const;
    // Reads `binding`'s column again after the driver handed it out already,
    // by first reading another column.
    bool RereadColumn(const ColumnBinding& binding, EDBValue& value);

    SQLHDBC m_connection;
    OdbcStatement m_statement;
    std::string m_whereClause;
    std::string m_statementText;
    SQLRETURN m_lastResult = SQL_SUCCESS;
    SqlTable& m_table;
    long m_position = -1;
    EDBValue m_currentKey;
    std::vector<ColumnBinding> m_bindings;  // in select-list order
    std::vector<SQLDOUBLE> m_row;           // buffers of the bound columns
    std::vector<SQLLEN> m_indicators;       // per column: length or null of a bound value
    bool m_onRow = false;                   // the last fetch delivered a row
    mutable std::size_t m_nextLookup = 0;   // where FindBinding looks first
    std::vector<std::string> m_columnNames;
    // A key search replaced the prepared statement; Reset prepares it again.
    bool m_statementReplaced = false;
};
