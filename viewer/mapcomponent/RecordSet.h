#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "viewer/mapcomponent/FeatureStore.h"
#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

class RecordSet;

// One field of a record set, read at the record set's current record. Field names are
// compared without regard to case.
class Field {
  public:
    QString Name() const;
    // 3 integer, 5 floating point, 7 date, 8 text, 9 shape.
    int Type() const;
    // Invalid when null or past the end; the "Shape" field gives a Shape.
    QVariant Value() const;
    QString valueAsString() const;

  private:
    friend class RecordSet;
    Field(std::shared_ptr<const RecordSet> records, int column)
        : records_(std::move(records)), column_(column) {}
    std::shared_ptr<const RecordSet> records_;
    int column_;  // kShapeColumn, kFeatureIdColumn or an attribute of the store
};

struct Statistics {
    int Count = 0;
    double Sum = 0;
    double Min = 0;
    double Max = 0;
    double Mean = 0;
    double StdDev = 0;  // population standard deviation
};

// Features of one layer, in feature order, with a cursor. Besides the attribute fields of
// the table it offers "Shape" (the geometry) and "FeatureId" (the feature's number).
class RecordSet : public std::enable_shared_from_this<RecordSet> {
  public:
    static constexpr int kShapeColumn = -2;
    static constexpr int kFeatureIdColumn = -1;

    RecordSet(std::shared_ptr<const FeatureStore> store, std::vector<std::uint32_t> features);

    bool eof() const { return position_ >= features_.size(); }
    void moveFirst() { position_ = 0; }
    void moveNext();
    // Every record set knows its size; -1 never occurs here.
    int count() const { return int(features_.size()); }
    bool isEmpty() const { return features_.empty(); }

    int fieldCount() const;
    // Fields in order: "Shape", "FeatureId", then the table's. Nothing when absent.
    std::optional<Field> Fields(const QString& name) const;
    std::optional<Field> Fields(int index) const;

    Shape shape() const;
    std::uint32_t currentFeature() const { return features_[position_]; }
    const std::vector<std::uint32_t>& features() const { return features_; }
    const std::shared_ptr<const FeatureStore>& store() const { return store_; }

    // Over all records, skipping nulls; nothing for an unknown or non-numeric field.
    std::optional<Statistics> calculateStatistics(const QString& field) const;

  private:
    friend class Field;
    std::shared_ptr<const FeatureStore> store_;
    std::vector<std::uint32_t> features_;
    std::size_t position_ = 0;
};

using RecordSetPtr = std::shared_ptr<RecordSet>;

}  // namespace mapcomponent
