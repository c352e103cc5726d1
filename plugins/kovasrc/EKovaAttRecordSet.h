// A record set over a plain server table.
#pragma once

#include <string>
#include <vector>

#include "plugins/kovasrc/KovaRow.h"
#include "plugins/kovasrc/KovaValueRecordSet.h"

class KovaAttributeTable;

// A record set with no keys, positions or shapes; it only reads attribute values.
class EKovaAttRecordSet : public KovaValueRecordSet {
    E_DECLARE_RUNTIME_CLASS(EKovaAttRecordSet)
  public:
    EKovaAttRecordSet(KovaAttributeTable& table, const std::vector<std::string>* columns);

    // Selects the records of `where`.
    bool Query(const std::string& where);

    bool Open() override { return Query(""); }
    // Goes through MoveFirst, which returns at once when the first row is already loaded.
    bool Reset() override { return MoveFirst(); }
    bool CapabilityQuery1() override { return false; }
    bool CapabilityQuery2() override { return true; }
    bool CapabilityQuery3() override { return true; }
    bool CapabilityQuery4() override { return false; }
    ETable* GetTable() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    // Rows have no id, so the position is always -1.
    long GetPosition() override { return -1; }
    int GetFieldIndex(const std::string& name) override;
    // The key is always -1, and QueryKeyValue always fails.
    EDBValue GetKeyValue() override { return EDBValue::Integer(-1); }
    bool QueryKeyValue(EDBValue&) override { return false; }
    std::unique_ptr<EShape> GetShape() override { return nullptr; }
    bool QueryShape(EShape&) override { return false; }
    bool ComputeColumnStats(const std::string& column, EColumnStats& stats) override;

  protected:
    EDBValue ValueAt(int index) override;

  private:
    bool Execute();

    KovaAttributeTable* m_table;
    std::string m_where;
    KovaRow m_row;
};
