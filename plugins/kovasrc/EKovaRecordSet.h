// A record set over a server layer: attribute and spatial queries, reading
// rows, shapes and annotation values; adding, changing and deleting records,
// in server transactions when asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/framework/BitSet.h"
#include "plugins/kovasrc/KovaColumns.h"
#include "plugins/kovasrc/KovaRow.h"
#include "plugins/kovasrc/KovaValueRecordSet.h"

class EKovaTable;
struct KovaBoundValue;

class EKovaRecordSet : public KovaValueRecordSet {
    E_DECLARE_RUNTIME_CLASS(EKovaRecordSet)
  public:
    EKovaRecordSet(EKovaTable& table, const std::vector<std::string>* columns);
    ~EKovaRecordSet() override;

    // Selects the records of `where`.
    bool AttributeQuery(const std::string& where);
    // Selects the records that meet server `method` against `shape` (buffered
    // by `distance` when it is positive) and `where`; `flag` false keeps those
    // that do not.
    bool SpatialQuery(const EShape& shape, int method, bool flag, double distance,
                      const std::string& where);
    // As SpatialQuery, with each shape of `source` in turn.
    bool SourceQuery(ERecordSet& source, int method, bool flag, double distance,
                     const std::string& where);

    bool Open() override { return AttributeQuery(""); }
    bool Reset() override { return MoveFirst(); }
    bool CapabilityQuery1() override { return true; }
    bool CapabilityQuery2() override { return true; }
    bool CapabilityQuery3() override { return true; }
    bool CapabilityQuery4() override { return true; }
    bool CanUpdate() override;
    ETable* GetTable() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    long GetPosition() override;
    int GetFieldIndex(const std::string& name) override;
    EDBValue GetKeyValue() override { return EDBValue::Integer(m_rowId); }
    bool QueryKeyValue(EDBValue& value) override;
    std::unique_ptr<EShape> GetShape() override;
    bool QueryShape(EShape& shape) override;
    bool ComputeColumnStats(const std::string& column, EColumnStats& stats) override;

    bool BeginTransaction() override;
    bool PrepareTransaction() override { return true; }
    bool CommitTransaction() override;
    bool RollBackTransaction() override;
    bool EditRecord() override;
    bool SetValue(const std::string& field, const EDBValue& value) override;
    bool SetShape(const EShape& shape) override;
    bool UpdateRecord() override;
    bool CancelUpdate() override;
    bool AddNewRecord() override;
    bool DeleteRecord() override;
    bool StopEditing() override { return UpdateRecord(); }
    int GetEditMode() override { return m_editMode; }

  protected:
    // Annotation fields read the current annotation.
    EDBValue ValueAt(int index) override;

  private:
    bool StartQuery(const std::string& where, bool spatial);
    // Runs the select; false (state -2) on failure.
    bool Execute();
    bool SetSpatialConstraints();
    // Converts the search shape (buffered when asked) into the search buffer.
    bool PrepareSearchShape();
    // Moves the source to its next record with a shape; false when exhausted.
    bool NextSourceShape(bool first);
    // Reads the current row's values from `stream`, which ran the select list.
    void ReadRow(KV_STREAM stream);

    // Editing (EKovaRecordSetEdit.cpp).
    enum EditMode { kNotEditing = 0, kEditing = 1, kAdding = 2 };
    bool MakeEditStream();
    // Closes the edit stream; false when the close failed.
    bool CloseEditStream();
    // Records a result of a call on the edit stream; answers it.
    int32_t CheckEdit(int32_t result);
    // Every value null, row id 0, nothing changed, the feature nil.
    void ResetRow();
    void ClearChanges();
    // Whether an edit writes the column: every column of an insert is listed;
    // an update lists the changed ones the server does not maintain.
    bool IsListed(const KovaEditColumn& column) const;
    bool IsWritten(const KovaEditColumn& column) const;
    // Gives the edit statement its values and runs it.
    bool WriteValues();
    int32_t WriteValue(int16_t column, int field, KovaBoundValue& slot);
    // Reads the current record again from the server.
    void ReloadRow();
    // The where-clause test that keeps the current record alone; empty when
    // it has no row id.
    std::string RowIdTest() const;
    // Deletes the current record with a statement of our own.
    int32_t DeleteByStatement();
    EDBValue AnnotationValue(int index);
    bool HasRecord() const { return m_cursor.state() > 0; }

    EKovaTable* m_table;
    KV_SHAPE m_feature = nullptr;
    KV_SHAPE m_filterShape = nullptr;
    KV_SHAPE m_searchShape = nullptr;
    KV_SHAPE m_bufferShape = nullptr;
    KovaRow m_row;
    std::vector<std::string> m_selectTables;  // the tables the select reads
    long m_rowId = -1;
    std::string m_where;
    bool m_spatial = false;
    std::unique_ptr<EShape> m_search;
    int m_method = 0;
    bool m_flag = true;
    double m_distance = 0.0;
    ERecordSet* m_source = nullptr;

    KV_STREAM m_editStream = nullptr;
    KV_SHAPE m_savedShape = nullptr;  // the feature before the edit's first SetShape
    int m_editMode = kNotEditing;
    bool m_valuesChanged = false;
    bool m_shapeChanged = false;
    EBitSet m_changed;  // one bit per field
};
