// A layer of the server as a feature table: opening, field list, shape kind,
// coordinate system, record sets, searches, related-table joins, extent,
// statistics and the versioned test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/FeatureTable.h"
#include "plugins/kovasrc/KovaColumns.h"

class EKovaRecordSet;

class EKovaTable : public EFeatureTable {
    E_DECLARE_RUNTIME_CLASS(EKovaTable)
  public:
    // `layerName` is "<table>.<spatial column>.<kind>"; the table stays closed
    // when the name or any open step fails. `database` is "instance:database".
    EKovaTable(KovaConnection* connection, const std::string& layerName, std::string host,
               const std::string& database);
    ~EKovaTable() override;

    bool Exists() override { return true; }
    bool Open() override { return true; }
    std::unique_ptr<EShape> GetShape(long) override { return nullptr; }
    bool QueryShape(long, EShape&) override { return false; }
    bool Restructure(const std::vector<ETableField>&) override { return false; }

    std::unique_ptr<ERecordSet> CreateRecordSet(const std::string& where,
                                                const std::vector<std::string>* columns) override;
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
    bool AddRelatedAttributes2(const std::string& ownKeyField, EAttributeTable* table,
                               const std::string& relatedKeyField, bool flag,
                               bool& linked) override;
    bool RemoveAllRelatedAttributes2() override;

    ERectangle GetExtent() override;
    int GetShapeType() override { return m_shapeKind; }
    bool IsVersioned();

    // Server search method of a framework one.
    static int ServerSearchMethod(int method);
    // The where clause that keeps one shape kind of a mixed layer.
    static std::string EntityFilter(const std::string& spatialColumn, int shapeKind);

    KovaConnection* GetConnection() const { return m_connection.get(); }
    const std::string& GetServerTable() const { return m_serverTable; }
    const std::string& GetSpatialColumn() const { return m_spatialColumn; }
    bool IsAnnotation() const { return m_annotation; }
    bool IsMixed() const { return m_mixed; }
    int32_t GetShapeBits() const { return m_shapeBits; }
    int32_t GetPermissions() const { return m_permissions; }
    bool Is3D() const { return m_is3D; }
    bool IsMeasured() const { return m_isMeasured; }
    KV_COORDREF GetCoordRef() const { return m_coordRef; }
    const std::vector<KovaSelectColumn>& GetSelectList() const { return m_select; }
    // The columns of the layer's own table, in server order, as edits write them.
    const std::vector<KovaEditColumn>& GetEditColumns() const { return m_editColumns; }
    // The table name the layer info reports for the spatial column; edits name it.
    const std::string& GetLayerTable() const { return m_layerTable; }
    int GetSpatialPosition() const { return m_spatialPosition; }
    // The tables of queries: this one, then the joined ones.
    const std::vector<std::string>& GetQueryTables() const { return m_queryTables; }
    const std::string& GetJoinClause() const { return m_joinClause; }
    // The index of a field, as record sets find it: case-insensitive, -1 if absent.
    int FieldIndex(const std::string& name) const { return FindField(name); }

  private:
    bool OpenLayer(const std::string& kind);
    bool DescribeFields();
    // A record set over `where` (joined with the standing filter), not yet queried.
    std::unique_ptr<EKovaRecordSet> MakeRecordSet(const std::string& where,
                                                  const std::vector<std::string>* columns,
                                                  std::string& whereInUse);
    std::unique_ptr<ERecordSet> RunSearch(std::unique_ptr<EKovaRecordSet> recordSet, bool ran);

    KovaConnectionHold m_connection;
    std::string m_serverTable;
    std::string m_spatialColumn;
    std::string m_kind;
    int m_shapeKind = 0;
    bool m_annotation = false;
    bool m_mixed = false;
    std::vector<KovaSelectColumn> m_select;
    std::vector<KovaEditColumn> m_editColumns;
    std::string m_layerTable;
    int m_spatialPosition = -1;
    std::vector<std::string> m_queryTables;
    std::string m_joinClause;
    KV_LAYERINFO m_layerInfo = nullptr;
    KV_COORDREF m_coordRef = nullptr;
    int32_t m_shapeBits = 0;
    int32_t m_permissions = 0;
    bool m_is3D = false;
    bool m_isMeasured = false;
    std::string m_host;
    std::string m_instance;
    std::optional<ERectangle> m_extent;
    std::optional<bool> m_versioned;
};
