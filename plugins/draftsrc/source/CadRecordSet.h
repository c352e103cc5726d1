#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/RecNumSet.h"
#include "plugins/framework/RecordSet.h"
#include "plugins/framework/TableField.h"

namespace draftsrc {

class CadTable;
class CadFeatureSet;

// Walks the features of one CAD table, optionally restricted to candidate
// feature ids and a where clause, and reads their values and shapes.
class CadRecordSet : public ERecordSet {
    E_DECLARE_RUNTIME_CLASS(CadRecordSet)
  public:
    CadRecordSet(CadTable* table, const std::vector<std::string>* columns);

    // Opens the table when needed and positions on the first record that
    // the where clause selects among the candidates (null: every feature).
    // False when the table cannot be opened or the clause cannot be parsed.
    bool Query(const std::string& where, const RecNumSet* candidates);

    bool Open() override;
    void Close() override;
    bool Reset() override;
    bool CapabilityQuery1() override;
    bool CapabilityQuery2() override;
    bool CapabilityQuery3() override;
    bool CapabilityQuery4() override;
    ETable* GetTable() override;
    long GetNumRecords() override;
    bool IsBOF() override;
    bool IsEOF() override;
    bool MoveFirst() override;
    bool MoveNext() override;
    bool MovePrevious() override;
    bool CanMoveTo() override;
    bool MoveTo(long position) override;
    long GetPosition() override;
    bool FindKey(const EDBValue& key) override;
    int GetFieldIndex(const std::string& name) override;
    bool QueryRealAt(int index, double& value) override;
    bool QueryStringAt(int index, std::string& value) override;
    bool QueryFieldValue(const std::string& name, EDBValue& value) override;
    bool QueryKeyValue(EDBValue& value) override;
    std::unique_ptr<EShape> GetShape() override;
    bool QueryShape(EShape& shape) override;

  private:
    bool FeatureExists(long id) const;
    // Where the walk ends: the id list's length, the candidates' count or
    // the feature count.
    long Limit() const;
    // A field of the drawing's own, by name.
    bool ReadOwnField(const std::string& name, EDBValue& value);
    // Reads column `index` of the current feature through the one of the
    // three readers that fits it: a joined value, the feature id (columns 0
    // and 1), or the feature's own field, read under the lock. False for a
    // closed set, an index out of range or a feature that is gone.
    template <class FromJoined, class FromId, class FromFeature>
    bool ReadColumn(int index, FromJoined fromJoined, FromId fromId, FromFeature fromFeature);

    CadTable* m_table;
    CadFeatureSet* m_features = nullptr;
    long m_featureCount = 0;
    long m_position = -1;
    long m_currentId = 0;
    std::optional<RecNumSet> m_candidates;
    std::vector<ETableField> m_fieldList;
    std::size_t m_ownFieldCount = 0;
    std::map<std::string, int> m_fieldIndex;  // lower-cased name -> index
    bool m_attributeColumns = false;
    std::recursive_mutex m_lock;
};

}  // namespace draftsrc
