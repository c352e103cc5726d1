#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/mapcomponent/CoordinateSystem.h"
#include "viewer/mapcomponent/Geometry.h"
#include "viewer/mapcomponent/PackedRTree.h"

class ETable;

namespace mapcomponent {

// Field type codes as callers see them.
enum FieldType : int {
    IntegerField = 3,
    DoubleField = 5,
    DateField = 7,
    StringField = 8,
    ShapeFieldType = 9,
};

struct FieldInfo {
    QString name;
    int type = StringField;
};

// What a drawing pass reads of a table on a server: the features whose extent meets
// `window`, with the attribute columns `fields` read in the same query.
struct TableWindow {
    Rectangle window;
    QStringList fields;
    // Asked once per row read; false stops the read where it is (a cancelled pass).
    std::function<bool()> keepGoing;
};

// Our shape type (PointShape, ...) of a feature table's shape type; NullShape for
// anything else.
int shapeTypeOfTable(int tableShapeType);

// The features of one shapefile or of one feature table of a data-source plug-in, read
// once into flat arrays with a packed R-tree. Attributes stay in the file or the table
// and are read a whole column at a time on demand.
// Features whose geometry is missing, empty or not finite keep their place (so record
// numbers match the table) but have no parts and are never drawn or found spatially.
class FeatureStore {
  public:
    // Returns nothing when the file cannot be read as a point, line or polygon layer.
    // With a known `target` system, a file in another known system has its points
    // moved into the target as they are read; a point that cannot be moved leaves its
    // feature without geometry. A file whose system is unknown keeps its coordinates.
    static std::shared_ptr<FeatureStore> load(const QString& shpPath,
                                              const CoordinateSystem& target = {});
    // The features of an open feature table; `label` names it in place of a path.
    // Nothing when the table has no points, lines or polygons to read.
    static std::shared_ptr<FeatureStore> loadTable(std::shared_ptr<ETable> table,
                                                   const QString& label);
    // The features of a table in a window, as a drawing pass reads them: nothing when the
    // table could not answer (a server gone away); what was read when keepGoing stopped it.
    static std::shared_ptr<FeatureStore> loadTableWindow(std::shared_ptr<ETable> table,
                                                         const QString& label,
                                                         const TableWindow& window);
    // A store without features, for layers whose data could not be read.
    static std::shared_ptr<const FeatureStore> empty();
    ~FeatureStore();
    FeatureStore(const FeatureStore&) = delete;
    FeatureStore& operator=(const FeatureStore&) = delete;

    const QString& path() const { return path_; }
    // False for the features of a plug-in's table: there is no file behind them.
    bool hasFile() const { return !table_; }
    int shapeType() const { return shapeType_; }
    std::uint32_t featureCount() const { return std::uint32_t(partEnds_.size()); }
    std::size_t vertexCount() const { return xy_.size() / 2; }
    // True when every feature with a geometry is one point.
    bool singlePoints() const {
        return shapeType_ == PointShape && pointEnds_.size() == vertexCount() && singleParts_;
    }
    // Inverted (empty) when no feature has a geometry.
    Rectangle extent() const { return extent_; }
    const PackedRTree& index() const { return index_; }

    bool hasGeometry(std::uint32_t f) const { return partBegin(f) < partEnds_[f]; }
    const Box& box(std::uint32_t f) const { return boxes_[f]; }
    std::uint32_t partBegin(std::uint32_t f) const { return f == 0 ? 0 : partEnds_[f - 1]; }
    std::uint32_t partEnd(std::uint32_t f) const { return partEnds_[f]; }
    std::uint32_t pointBegin(std::uint32_t part) const {
        return part == 0 ? 0 : pointEnds_[part - 1];
    }
    std::uint32_t pointEnd(std::uint32_t part) const { return pointEnds_[part]; }
    bool partIsShell(std::uint32_t part) const { return shells_[part] != 0; }
    const double* xy() const { return xy_.data(); }
    Shape shape(std::uint32_t f) const;
    // Where a label or a pin goes: a point, a line's middle vertex, a polygon's centroid.
    Point labelPoint(std::uint32_t f) const;

    const std::vector<FieldInfo>& fields() const { return fields_; }
    // Case-insensitive; -1 when absent.
    int fieldIndex(const QString& name) const;
    // All values of one attribute, by feature; null values are invalid variants.
    const std::vector<QVariant>& column(int field) const;
    // Feature flags of an OGR SQL where clause; nothing when the clause is not valid.
    std::optional<std::vector<bool>> where(const QString& clause) const;

    std::size_t memoryBytes() const;

  private:
    FeatureStore() = default;
    bool read(void* layer, CoordinateTransform* transform);
    void* openLayer() const;
    // All features, or those of the window when one is given.
    bool readTable(const TableWindow* window);
    void closeFeature(std::size_t xyStart, std::size_t partStart, bool finite, std::int64_t fid);
    // Puts the features in key order (and each column alike): a server answering a window
    // through its spatial index sends rows in the index's order.
    void orderByKey(std::vector<std::vector<QVariant>*> columns);
    void finish();
    std::unique_ptr<std::vector<QVariant>> tableColumn(int field) const;
    std::optional<std::vector<bool>> tableWhere(const QString& clause) const;
    // The feature with the table's key `key`; -1 when none.
    std::int64_t featureOfKey(std::int64_t key) const;

    QString path_;
    int shapeType_ = NullShape;
    std::vector<double> xy_;                // x0, y0, x1, y1, ...
    std::vector<std::uint32_t> pointEnds_;  // per part: end of its points
    std::vector<std::uint8_t> shells_;      // per part: 1 shell or single part, 0 hole
    std::vector<std::uint32_t> partEnds_;   // per feature: end of its parts
    std::vector<Box> boxes_;
    std::vector<std::int64_t> fids_;  // per feature: its OGR feature id or its table key
    Rectangle extent_ = Rectangle::none();
    bool singleParts_ = true;  // no feature has more than one part
    PackedRTree index_;
    std::vector<FieldInfo> fields_;
    mutable std::vector<std::unique_ptr<std::vector<QVariant>>> columns_;
    mutable void* dataset_ = nullptr;  // kept open for attribute reads
    std::shared_ptr<ETable> table_;    // the plug-in's table, for tables
    mutable std::vector<std::pair<std::int64_t, std::uint32_t>> keyOrder_;  // key, feature
    mutable std::vector<QVariant> unread_;  // a column the table could not give
};

}  // namespace mapcomponent
