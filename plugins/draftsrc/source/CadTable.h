#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugins/draftsrc/drawings/DrawingCache.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"
#include "plugins/framework/BinIndex.h"
#include "plugins/framework/FeatureTable.h"
#include "plugins/framework/Workspace.h"

class EDataSource;

namespace draftsrc {

// One drawing of a folder served as a feature table of one kind. The drawing
// is read at the first Open and shared with every other table on the file.
class CadTable : public EFeatureTable {
    E_DECLARE_RUNTIME_CLASS(CadTable)
  public:
    // Throws EFileException (access denied) when the file exists but is not
    // a drawing.
    CadTable(EDataSource* dataSource, std::string folder, std::string name, int32_t featureKind,
             DrawingCache& cache = ProcessDrawingCache());
    ~CadTable() override;

    int32_t GetFeatureKind() const { return m_featureKind; }
    // The loaded feature set, or null before the load or without a drawing.
    CadFeatureSet* GetFeatureSet();
    long GetFeatureCount();
    // The fields the drawing gives, before any joined ones.
    std::size_t GetOwnFieldCount() const { return m_ownFieldCount; }
    EUserData* GetUserData() { return &m_userData; }

    bool CanEdit() override;
    bool IsFieldIndexed(const std::string& name) override;
    bool BuildIndex(const std::string& name, bool unique) override;
    bool RemoveIndex(const std::string& name) override;
    bool UpdateIndices() override;
    bool CanModifyIndex() override;
    long GetNumRecords() override;
    std::string GetWorkingDirectory() override;
    int GetCodePage() override;
    void SetCodePage(int codePage) override;
    std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                const std::vector<std::string>* columns) override;
    std::unique_ptr<EShape> GetShape(long featureId) override;
    bool QueryShape(long featureId, EShape& shape) override;
    void Close() override;
    void ClearCache() override;
    // Throws EFileException (file not found) when the drawing is missing.
    bool Open() override;
    bool OpenWithMode(int mode) override;

    ERectangle GetExtent() override;
    int GetShapeType() override;
    bool HasSpatialIndex() override;
    bool BuildSpatialIndex(bool force) override;
    std::unique_ptr<ERecordSet> SearchByShape(const EShape& shape, int method, bool flag,
                                              const std::string& where,
                                              const std::vector<std::string>* columns) override;
    std::unique_ptr<ERecordSet> SearchByRecordSetShapes(
        ERecordSet& source, int method, bool flag, const std::string& where,
        const std::vector<std::string>* columns) override;
    std::unique_ptr<ERecordSet> SearchWithinDistance(
        const EShape& shape, double distance, const std::string& where,
        const std::vector<std::string>* columns) override;
    std::unique_ptr<ERecordSet> SearchRecordSetWithinDistance(
        ERecordSet& source, double distance, const std::string& where,
        const std::vector<std::string>* columns) override;
    bool QueryFeatureValue(const std::string& field, const EDBValue& featureId,
                           EDBValue& value) override;
    RecNumSet NewRecNumSet() override;
    long SpatialCandidates(const ERectangle& rect, RecNumSet& set) override;

  private:
    void EnsureLoaded();
    // Opens the index file when it is sound and belongs to the drawing as
    // it is now; a stale or damaged one is left for a rebuild.
    bool OpenIndex();
    // Every feature, narrowed by the table's filter shape.
    RecNumSet StartingSet();
    std::unique_ptr<ERecordSet> NewRecordSet(const std::string& where,
                                             const std::vector<std::string>* columns,
                                             const RecNumSet* candidates);
    // Runs the search for each shape of the other record set and unites
    // the results.
    template <class Search>
    std::unique_ptr<ERecordSet> SearchEachShape(ERecordSet& source, const std::string& where,
                                                const std::vector<std::string>* columns,
                                                Search search);

    std::string m_folder;
    std::string m_filePath;  // the drawing's path in the file system
    int32_t m_featureKind;
    EUserData m_userData;
    bool m_fileExists = false;
    bool m_loadPending = true;
    DrawingCache& m_cache;
    EDataSource* m_dataSource;
    std::unique_ptr<CadFeatureSet> m_featureSet;
    std::size_t m_ownFieldCount = 0;
    BinIndex m_index;
};

}  // namespace draftsrc
