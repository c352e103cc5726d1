// Small in-memory tables that the test plug-ins serve: a feature table of
// points and an attribute table, with one record set class for both.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/AttributeTable.h"
#include "plugins/framework/FeatureTable.h"
#include "plugins/framework/RecordSet.h"

// Data shared by the tables and their record sets. rows and points are parallel by index.
struct MemoryRows {
    std::vector<ETableField> fields;          // the shape field, when there is one, is field 1
    std::vector<std::vector<EDBValue>> rows;  // one value per field; record n is rows[n - 1]
    std::vector<EPoint> points;               // one per row for feature tables
};

// Iterates one table's rows in record-number order. The table must outlive it, because it holds a
// reference to the table's rows.
class MemoryRecordSet : public ERecordSet {
    E_DECLARE_RUNTIME_CLASS(MemoryRecordSet)
  public:
    // Reads `rows` of `table`, limited to `candidates` when given.
    MemoryRecordSet(ETable* table, const MemoryRows& rows, const std::vector<std::string>* columns,
                    const RecNumSet* candidates);

    // Sets the where clause and moves to the first match; returns false and leaves the set closed
    // if the clause is rejected.
    bool Query(const std::string& where);

    // Opening means querying with no where clause.
    bool Open() override { return Query(""); }
    ETable* GetTable() override { return m_table; }
    long GetNumRecords() override;
    // True only after MoveFirst and before any MoveNext.
    bool IsBOF() override { return m_isOpen && m_position == 0; }
    bool IsEOF() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    // Returns the current record number, or 0 past the end.
    long GetPosition() override { return m_current; }
    int GetFieldIndex(const std::string& name) override;
    bool QueryFieldValue(const std::string& name, EDBValue& value) override;
    bool QueryRealAt(int index, double& value) override;
    bool QueryStringAt(int index, std::string& value) override;
    bool QueryKeyValue(EDBValue& value) override;
    std::unique_ptr<EShape> GetShape() override;
    bool QueryShape(EShape& shape) override;

  private:
    bool Selected(long id) const;
    bool Seek(long from);

    ETable* m_table;
    // Refers to the rows owned by the table given in the constructor.
    const MemoryRows& m_rows;
    // A private copy of the candidate set; null means every record is selected.
    std::unique_ptr<RecNumSet> m_candidates;
    // -1 before any move, 0 after MoveFirst, and one more after each MoveNext.
    long m_position = -1;
    long m_current = 0;  // record number, 0 past the end
};

// A point feature table over MemoryRows.
class MemoryFeatureTable : public EFeatureTable {
    E_DECLARE_RUNTIME_CLASS(MemoryFeatureTable)
  public:
    MemoryFeatureTable(std::string name, MemoryRows rows);

    bool OpenWithMode(int mode) override;
    // Counts all rows, ignoring any filter expression.
    long GetNumRecords() override { return static_cast<long>(m_rows.rows.size()); }
    std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                const std::vector<std::string>* columns) override;
    std::unique_ptr<EShape> GetShape(long featureId) override;
    bool QueryShape(long featureId, EShape& shape) override;
    ERectangle GetExtent() override;
    int GetShapeType() override { return EShape::kPoint; }
    std::unique_ptr<ERecordSet> SearchByShape(const EShape& shape, int method, bool flag,
                                              const std::string& where,
                                              const std::vector<std::string>* columns) override;
    std::unique_ptr<ERecordSet> SearchWithinDistance(
        const EShape& shape, double distance, const std::string& where,
        const std::vector<std::string>* columns) override;

  private:
    std::unique_ptr<ERecordSet> MakeRecordSet(const std::string& where,
                                              const std::vector<std::string>* columns,
                                              const RecNumSet* candidates);

    // Owned here; the record sets this table makes refer to it.
    MemoryRows m_rows;
};

// An attribute table that looks values up by a key field, with no shapes.
class MemoryAttributeTable : public EAttributeTable {
    E_DECLARE_RUNTIME_CLASS(MemoryAttributeTable)
  public:
    MemoryAttributeTable(std::string name, MemoryRows rows, std::string keyField);

    bool OpenWithMode(int mode) override;
    long GetNumRecords() override { return static_cast<long>(m_rows.rows.size()); }
    std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                const std::vector<std::string>* columns) override;
    // Finds the row whose key field matches `key` and returns that row's value of `field`.
    bool QueryValue(const std::string& field, const EDBValue& key, EDBValue& value) override;

  private:
    // Owned here; the record sets this table makes refer to it.
    MemoryRows m_rows;
};

// The sample data the test plug-ins serve.
MemoryRows SampleWells();
// The CODE values here match those of SampleWells, except 103.
MemoryRows SampleOwners();
