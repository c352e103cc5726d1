/*
 * Field reads one column at its RecordSet's current feature. Negative columns stand for the shape
 * and the feature number, and the others index the store's attribute columns. A RecordSet walks
 * its list of feature numbers with a cursor and hands out Fields that keep it alive. Its
 * statistics cover all of its features, whatever the cursor position.
 */
#include "viewer/mapcomponent/RecordSet.h"

#include <QDate>
#include <cmath>

namespace mapcomponent {

QString Field::Name() const {
    if (column_ == RecordSet::kShapeColumn) {
        return QStringLiteral("Shape");
    }
    if (column_ == RecordSet::kFeatureIdColumn) {
        return QStringLiteral("FeatureId");
    }
    return records_->store_->fields()[column_].name;
}

int Field::Type() const {
    if (column_ == RecordSet::kShapeColumn) {
        return ShapeFieldType;
    }
    if (column_ == RecordSet::kFeatureIdColumn) {
        return IntegerField;
    }
    return records_->store_->fields()[column_].type;
}

QVariant Field::Value() const {
    // At or past the end there is no current feature, so the value is invalid rather than read
    // from features_ out of range.
    if (records_->eof()) {
        return {};
    }
    const std::uint32_t f = records_->currentFeature();
    if (column_ == RecordSet::kShapeColumn) {
        return QVariant::fromValue(records_->store_->shape(f));
    }
    if (column_ == RecordSet::kFeatureIdColumn) {
        return QVariant(qlonglong(f));
    }
    const std::vector<QVariant>& values = records_->store_->column(column_);
    // An attribute column shorter than the feature number reads as null.
    return f < values.size() ? values[f] : QVariant();
}

QString Field::valueAsString() const {
    const QVariant v = Value();
    switch (v.typeId()) {
        case QMetaType::Double:
            // 15 significant digits in 'g' form, so 0.1 prints as 0.1 without rounding noise.
            return QString::number(v.toDouble(), 'g', 15);
        case QMetaType::QDate:
            return v.toDate().toString(Qt::ISODate);
        case QMetaType::UnknownType:
            return {};
        default:
            return v.canConvert<QString>() ? v.toString() : QString();
    }
}

RecordSet::RecordSet(std::shared_ptr<const FeatureStore> store, std::vector<std::uint32_t> features)
    : store_(std::move(store)), features_(std::move(features)) {}

void RecordSet::moveNext() {
    // Stops at the end, so repeated calls leave eof() true.
    if (position_ < features_.size()) {
        ++position_;
    }
}

int RecordSet::fieldCount() const {
    return int(store_->fields().size()) + 2;
}

std::optional<Field> RecordSet::Fields(const QString& name) const {
    // Shape and FeatureId are matched before the table, so a table column with either name can be
    // reached only by index.
    if (name.compare(QLatin1String("Shape"), Qt::CaseInsensitive) == 0) {
        // shared_from_this needs this record set to be owned by a shared_ptr; otherwise it throws
        // std::bad_weak_ptr.
        return Field(shared_from_this(), kShapeColumn);
    }
    if (name.compare(QLatin1String("FeatureId"), Qt::CaseInsensitive) == 0) {
        return Field(shared_from_this(), kFeatureIdColumn);
    }
    const int column = store_->fieldIndex(name);
    if (column < 0) {
        return std::nullopt;
    }
    return Field(shared_from_this(), column);
}

std::optional<Field> RecordSet::Fields(int index) const {
    if (index < 0 || index >= fieldCount()) {
        return std::nullopt;
    }
    // Index 0 maps to kShapeColumn (-2), 1 to kFeatureIdColumn (-1), and 2 onward to table column
    // 0 onward.
    return Field(shared_from_this(), index - 2);
}

Shape RecordSet::shape() const {
    return eof() ? Shape() : store_->shape(currentFeature());
}

std::optional<Statistics> RecordSet::calculateStatistics(const QString& field) const {
    const int column = store_->fieldIndex(field);
    if (column < 0) {
        return std::nullopt;
    }
    const int type = store_->fields()[column].type;
    if (type != IntegerField && type != DoubleField) {
        return std::nullopt;
    }
    const std::vector<QVariant>& values = store_->column(column);
    Statistics s;
    double sumSquares = 0;
    for (std::uint32_t f : features_) {
        if (f >= values.size() || !values[f].isValid()) {
            continue;
        }
        const double v = values[f].toDouble();
        if (s.Count == 0 || v < s.Min) {
            s.Min = v;
        }
        if (s.Count == 0 || v > s.Max) {
            s.Max = v;
        }
        ++s.Count;
        s.Sum += v;
    }
    // With no numeric values the statistics come back all zero, not empty.
    if (s.Count == 0) {
        return s;
    }
    s.Mean = s.Sum / s.Count;
    // A second pass measures deviation from the final mean. For values 2, 4 and 6 the mean is 4,
    // the squares sum to 8, and StdDev is sqrt(8 / 3), about 1.63.
    for (std::uint32_t f : features_) {
        if (f < values.size() && values[f].isValid()) {
            const double d = values[f].toDouble() - s.Mean;
            sumSquares += d * d;
        }
    }
    s.StdDev = std::sqrt(sumSquares / s.Count);
    return s;
}

}  // namespace mapcomponent
