/*
 * Searches layers for records whose text fields contain a search string. For each layer,
 * searchLayer first lets the layer narrow its records with a case-insensitive ilike expression
 * over every string field. It then walks the result and keeps one row for each field value that
 * matches a case-sensitive like pattern. Slots hold each layer's name and result set, and a row
 * points into a slot by index and record position. shapeOfRow rewinds that slot's records to read
 * the shape.
 */
#include "viewer/dialogs/FeatureFinder.h"

#include "viewer/dialogs/ExpressionText.h"
#include "viewer/dialogs/LikePattern.h"
#include "viewer/mapcomponent/FeatureLayer.h"

namespace tractview::dialogs {

QStringList textFields(const mapcomponent::RecordSet& records) {
    QStringList names;
    for (int i = 0; i < records.fieldCount(); ++i) {
        const auto field = records.Fields(i);
        if (field && field->Type() == mapcomponent::StringField) {
            names.append(field->Name());
        }
    }
    return names;
}

QString findExpression(const QStringList& fields, const QString& searchText) {
    QString expression;
    for (const QString& field : fields) {
        // Only the first field's text is upper-cased. For fields A and B and the text "oak", the
        // result is A ilike '%OAK%' or B ilike '%oak%'.
        const QString text = expression.isEmpty() ? searchText.toUpper() : searchText;
        if (!expression.isEmpty()) {
            expression += " or ";
        }
        // The map's "like" heeds case; this step only narrows the records, the rows heed case.
        expression += field + " ilike " + quotedText("%" + text + "%");
    }
    return expression;
}

void FeatureFinder::clear() {
    slots_.clear();
    rows_.clear();
}

void FeatureFinder::searchLayer(const QString& layerName, const mapcomponent::FeatureLayer& layer,
                                const QString& searchText) {
    const QStringList fields = textFields(*layer.Records());
    const QString expression = findExpression(fields, searchText);
    // A slot is added even for a layer without string fields, so slot indices follow the order of
    // searched layers. Its records stay null and no row refers to it.
    Slot& slot = slots_.emplace_back(Slot{layerName, nullptr});
    if (expression.isEmpty()) {
        return;
    }
    slot.records = layer.SearchExpression(expression);
    const int slotIndex = int(slots_.size()) - 1;
    const QString pattern = "*" + searchText + "*";
    mapcomponent::RecordSet& records = *slot.records;
    std::vector<mapcomponent::Field> values;
    for (const QString& name : fields) {
        values.push_back(*records.Fields(name));
    }
    records.moveFirst();
    // Rows store the record's position from the first record, which is why shapeOfRow has to
    // replay moveNext that many times.
    for (int record = 0; !records.eof(); records.moveNext(), ++record) {
        for (const mapcomponent::Field& field : values) {
            const QString value = field.valueAsString();
            if (matchesLike(value, pattern)) {
                rows_.push_back({slotIndex, record, layerName, field.Name(), value});
            }
        }
    }
}

// A row outside the list gives nullopt. Otherwise the slot's records are moved, so their cursor is
// left on the found record.
std::optional<mapcomponent::Shape> FeatureFinder::shapeOfRow(int row) const {
    if (row < 0 || row >= int(rows_.size())) {
        return std::nullopt;
    }
    const FindRow& match = rows_[row];
    mapcomponent::RecordSet& records = *slots_[match.slot].records;
    records.moveFirst();
    for (int i = 0; i < match.record; ++i) {
        records.moveNext();
    }
    return records.shape();
}

}  // namespace tractview::dialogs
