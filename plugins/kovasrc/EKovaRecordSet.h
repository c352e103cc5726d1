// A record set over a server layer: attribute and spatial queries, reading
// rows, shapes and annotation values.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugins/kovasrc/KovaCursor.h"
#include "plugins/kovasrc/KovaValueRecordSet.h"

class EKovaTable;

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
    long GetNumRecords() override { return m_cursor.numRecords(); }
    bool IsBOF() override { return m_cursor.state() == KovaCursor::kFirst; }
    bool IsEOF() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    bool MovePrevious() override { return false; }
    bool Move(long n) override;
    bool CanMoveTo() override { return false; }
    bool MoveTo(long) override { return false; }
    long GetPosition() override;
    bool FindKey(const EDBValue&) override { return false; }
    int GetFieldIndex(const std::string& name) override;
    EDBValue GetKeyValue() override { return EDBValue::Integer(m_rowId); }
    bool QueryKeyValue(EDBValue& value) override;
    std::unique_ptr<EShape> GetShape() override;
    bool QueryShape(EShape& shape) override;
    bool ComputeColumnStats(const std::string& column, EColumnStats& stats) override;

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
    void ReadRow();
    EDBValue AnnotationValue(int index);
    bool HasRecord() const { return m_cursor.state() > 0; }

    EKovaTable* m_table;
    KovaCursor m_cursor;
    KV_SHAPE m_feature = nullptr;
    KV_SHAPE m_filterShape = nullptr;
    KV_SHAPE m_searchShape = nullptr;
    KV_SHAPE m_bufferShape = nullptr;
    std::vector<ETableField> m_fields;
    std::vector<int> m_selectFields;  // the field each select column fills, -1 for none
    long m_rowId = -1;
    std::vector<EDBValue> m_values;
    std::string m_where;
    bool m_spatial = false;
    std::unique_ptr<EShape> m_search;
    int m_method = 0;
    bool m_flag = true;
    double m_distance = 0.0;
    ERecordSet* m_source = nullptr;
};
