// A cursor over the records a query selected. Navigation and reading are the
// plug-in's; editing and transactions refuse unless a plug-in supports them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/ColumnStats.h"
#include "plugins/framework/DBValue.h"
#include "plugins/framework/RuntimeClass.h"
#include "plugins/framework/Shapes.h"
#include "plugins/framework/SqlQuery.h"

class ETable;

class ERecordSet : public EObject {
    E_DECLARE_RUNTIME_CLASS(ERecordSet)
  public:
    // `columns`: the columns to read, or null for every field of the table.
    explicit ERecordSet(const std::vector<std::string>* columns = nullptr);

    bool IsOpen() const { return m_isOpen; }
    const std::vector<std::string>* GetColumns() const { return m_columns ? &*m_columns : nullptr; }

    virtual bool Open();
    virtual void Close();
    virtual bool Reset();
    virtual bool HasErr();
    virtual bool CapabilityQuery1();
    virtual bool CapabilityQuery2();
    virtual bool CapabilityQuery3();
    virtual bool CapabilityQuery4();
    virtual bool CanUpdate();
    virtual ETable* GetTable();
    // -1 when the count is not known (yet).
    virtual long GetNumRecords();
    virtual bool IsBOF();
    virtual bool IsEOF();
    virtual bool MoveFirst();
    virtual bool MoveNext();
    virtual bool MovePrevious();
    // n steps forward (n > 0) or back (n < 0); false at the first step that fails.
    virtual bool Move(long n);
    virtual bool CanMoveTo();
    virtual bool MoveTo(long position);
    virtual long GetPosition();
    virtual bool FindKey(const EDBValue& key);
    virtual int GetFieldIndex(const std::string& name);
    // The name of the column at `index`: of the column list when one was
    // given, else of the table's fields; empty when out of range.
    virtual std::string GetFieldName(int index);
    // Null when QueryFieldValue answers false.
    virtual EDBValue GetFieldValue(const std::string& name);
    virtual EDBValue GetFieldValueAt(int index);
    virtual bool QueryRealAt(int index, double& value);
    virtual bool QueryStringAt(int index, std::string& value);
    virtual bool QueryFieldValue(const std::string& name, EDBValue& value);
    virtual EDBValue GetKeyValue();
    virtual bool QueryKeyValue(EDBValue& value);
    // The current record's shape, new and owned by the caller; or null.
    virtual std::unique_ptr<EShape> GetShape();
    // Fills `shape` (polygon, line, multipoint or point) with the current
    // record's shape.
    virtual bool QueryShape(EShape& shape);

    virtual bool BeginTransaction();
    virtual bool PrepareTransaction();
    virtual bool CommitTransaction();
    virtual bool RollBackTransaction();
    virtual bool IsInTransaction();
    virtual bool EditRecord();
    virtual bool SetValue(const std::string& field, const EDBValue& value);
    virtual bool SetShape(const EShape& shape);
    virtual bool UpdateRecord();
    virtual bool CancelUpdate();
    virtual bool AddNewRecord();
    virtual bool DeleteRecord();
    virtual bool StopEditing();
    virtual bool Flush();
    virtual void SetAutoFlush(bool autoFlush);
    // 0 not editing, 1 editing the current record, 2 adding a record.
    virtual int GetEditMode();

    // Walks the records from the first and gathers the column's figures;
    // true when at least one value was read. Leaves the set on its first record.
    virtual bool ComputeColumnStats(const std::string& column, EColumnStats& stats);
    virtual bool IsMultiPatch();

    // Parses and keeps the where clause ("" or "*" selects every record).
    // False, with the error in GetQueryError(), when it cannot be parsed; the
    // set then has a where clause but no query.
    bool SetWhereClause(const std::string& where, const std::string& idField = "FeatureId");
    const std::string& GetWhereClause() const { return m_whereClause; }
    bool HasWhereClause() const { return !m_whereClause.empty(); }
    // The parsed clause, or null when there is none or it failed to parse.
    const SqlQuery* GetQuery() const { return m_query ? &*m_query : nullptr; }
    const std::string& GetQueryError() const { return m_queryError; }
    // The record numbers the clause names directly (`id = n`, `id IN (...)`),
    // in the order written; null when it names none.
    const std::vector<long>* GetOrderedIds() const {
        return m_orderedIds ? &*m_orderedIds : nullptr;
    }
    // Whether the current record satisfies the query, reading its fields
    // through QueryFieldValue. True when there is no where clause.
    bool EvaluateQuery();

  protected:
    std::optional<std::vector<std::string>> m_columns;
    bool m_isOpen = false;
    bool m_hasError = false;

  private:
    std::string m_whereClause;
    std::optional<SqlQuery> m_query;
    std::string m_queryError;
    std::optional<std::vector<long>> m_orderedIds;
};
