// The table a chart is drawn from: the title and the group (series) names in the
// first row, then one row per record with its label and its group values.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace mapcomponent {
class RecordSet;
}

namespace tractview::dialogs {

// records + 1 rows of groups + 1 cells. Cell (0, 0) is the title, (0, j) the name of
// group j; row r holds record r's label value followed by " " and its values (invalid
// where a value is null).
using ChartTable = std::vector<std::vector<QVariant>>;

// Reads the records from the first and leaves them at their end.
ChartTable buildChartTable(mapcomponent::RecordSet& records, const QString& title,
                           const QStringList& groups, const QString& labelField);

}  // namespace tractview::dialogs
