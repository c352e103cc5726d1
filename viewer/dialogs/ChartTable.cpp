/*
 * Builds the table a chart is drawn from in one pass over the records. A header row holds the
 * title and group names, then each record adds a row of its label plus a space and one value per
 * group. Group values become doubles.
 */
#include "viewer/dialogs/ChartTable.h"

#include "viewer/mapcomponent/RecordSet.h"

namespace tractview::dialogs {

ChartTable buildChartTable(mapcomponent::RecordSet& records, const QString& title,
                           const QStringList& groups, const QString& labelField) {
    ChartTable table;
    std::vector<QVariant>& header = table.emplace_back();
    header.push_back(title);
    for (const QString& group : groups) {
        header.push_back(group);
    }
    for (records.moveFirst(); !records.eof(); records.moveNext()) {
        std::vector<QVariant>& row = table.emplace_back();
        const auto label = records.Fields(labelField);
        row.push_back((label ? label->valueAsString() : QString()) + " ");
        for (const QString& group : groups) {
            const auto field = records.Fields(group);
            const QVariant value = field ? field->Value() : QVariant();
            // A group whose field is absent or whose value is null gets an invalid QVariant rather
            // than 0, so the row keeps a cell for every group.
            row.push_back(value.isValid() ? QVariant(value.toDouble()) : QVariant());
        }
    }
    return table;
}

}  // namespace tractview::dialogs
