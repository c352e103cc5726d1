// A table whose records are features with shapes: the geographic data set
// part (extent, shape type, coordinate system), spatial index, searches,
// related attribute tables and the table's standing filter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/framework/CoordSys.h"
#include "plugins/framework/RecNumSet.h"
#include "plugins/framework/Shapes.h"
#include "plugins/framework/Table.h"

class EAttributeTable;

class EGeoDataset {
  public:
    virtual ~EGeoDataset() = default;

    // The extent; an empty rectangle when unknown.
    virtual ERectangle GetExtent();
    // A point made from the extent: its centre.
    virtual EPoint GetExtentCenter();
    // 1 point, 3 line, 5 polygon, 8 multipoint; 0 when unknown.
    virtual int GetShapeType();
    // The coordinate system, or null when the data set has none.
    const ECoordSys* QueryCoordinateSystem() const { return m_coordSys.get(); }
    void SetCoordinateSystem(std::unique_ptr<ECoordSys> coordSys) {
        m_coordSys = std::move(coordSys);
    }

  private:
    std::unique_ptr<ECoordSys> m_coordSys;
};

class EFeatureTable : public ETable, public EGeoDataset {
    E_DECLARE_RUNTIME_CLASS(EFeatureTable)
  public:
    // Search methods of SearchFeatures and the search slots.
    enum SearchMethod {
        kExtentOverlap = 0,
        kCommonPoint = 1,
        kLineCross = 2,
        kCommonLine = 3,
        kCommonPointOrLineCross = 4,
        kEdgeTouchOrAreaIntersect = 5,
        kAreaIntersect = 6,
        kAreaIntersectNoEdgeTouch = 7,
        kContainedBy = 8,
        kContaining = 9,
        kContainedByNoEdgeTouch = 10,
        kContainingNoEdgeTouch = 11,
        kPointInPolygon = 12,
        kCentroidInPolygon = 13,
        kIdentical = 14,
    };

    explicit EFeatureTable(std::string name) : ETable(std::move(name)) {}

    virtual bool HasSpatialIndex();
    // Builds the index unless one is present and `force` is false.
    virtual bool BuildSpatialIndex(bool force);

    // New record sets (owned by the caller) of the features that meet the
    // search, further narrowed by `where`; null when the table cannot search.
    // `flag` true keeps the features that meet the method, false those that do not.
    virtual std::unique_ptr<ERecordSet> SearchByShape(const EShape& shape, int method, bool flag,
                                                      const std::string& where,
                                                      const std::vector<std::string>* columns);
    virtual std::unique_ptr<ERecordSet> SearchByRecordSetShapes(
        ERecordSet& source, int method, bool flag, const std::string& where,
        const std::vector<std::string>* columns);
    virtual std::unique_ptr<ERecordSet> SearchWithinDistance(
        const EShape& shape, double distance, const std::string& where,
        const std::vector<std::string>* columns);
    virtual std::unique_ptr<ERecordSet> SearchRecordSetWithinDistance(
        ERecordSet& source, double distance, const std::string& where,
        const std::vector<std::string>* columns);

    // Joins an attribute table: its fields are added as "<table>.<field>",
    // looked up by `relatedKeyField` with the value of this table's
    // `ownKeyField`. The related table is not owned and must outlive the join.
    // `linked` is set true at once.
    virtual bool AddRelatedAttributes2(const std::string& ownKeyField, EAttributeTable* table,
                                       const std::string& relatedKeyField, bool flag, bool& linked);
    virtual bool RemoveAllRelatedAttributes2();
    bool HasRelatedAttributes() const { return !m_relations.empty(); }
    // True for the table's own fields, false for joined ones and unknown names.
    bool IsFieldBase(const std::string& name) const;
    // The own key field whose value looks up the joined field `name`.
    bool GetRelationKeyField(const std::string& name, std::string& ownKeyField) const;
    // The joined field `name` of the related record whose key is `keyValue`.
    bool LookupRelatedValue(const std::string& name, const EDBValue& keyValue, EDBValue& value);

    // The value of a field of the feature whose id is `featureId`.
    virtual bool QueryFeatureValue(const std::string& field, const EDBValue& featureId,
                                   EDBValue& value);
    // A record number set sized to the feature count.
    virtual RecNumSet NewRecNumSet();
    // Narrows `set` to the features whose bounds may touch `rect` (through a
    // spatial index when the table has one) and answers the set's count. The
    // default keeps the set as it is.
    virtual long SpatialCandidates(const ERectangle& rect, RecNumSet& set);

    // Narrows `set` to the features that meet `method` against `shape`
    // (`flag` false: that do not). False for an unknown method.
    bool SearchFeatures(const EShape& shape, int method, RecNumSet& set, bool flag = true);
    // Narrows `set` to the features within `distance` of `shape`.
    bool FindFeaturesWithinDistance(const EShape& shape, double distance, RecNumSet& set);

    void SetFilterExpression(std::string where) { m_filterExpression = std::move(where); }
    const std::string& GetFilterExpression() const { return m_filterExpression; }
    void SetFilterShape(std::unique_ptr<EShape> shape, int method);
    const EShape* GetFilterShape() const { return m_filterShape.get(); }
    int GetFilterMethod() const { return m_filterMethod; }

    void SetDefaultColumns(std::vector<std::string> columns) {
        m_defaultColumns = std::move(columns);
    }
    void ClearDefaultColumns() { m_defaultColumns.reset(); }
    const std::vector<std::string>* GetDefaultColumns() const {
        return m_defaultColumns ? &*m_defaultColumns : nullptr;
    }

  private:
    struct Relation {
        std::string ownKeyField;
        EAttributeTable* table;
        std::string relatedKeyField;
        std::vector<std::string> fieldNames;  // as added to this table: "<table>.<field>"
    };
    const Relation* FindRelation(const std::string& name) const;

    std::vector<Relation> m_relations;
    std::string m_filterExpression;
    std::unique_ptr<EShape> m_filterShape;
    int m_filterMethod = 0;
    std::optional<std::vector<std::string>> m_defaultColumns;
};
