/*
 * Shows a record set in a Qt grid. Row i is the record set's i-th feature number, and each cell
 * reads that feature's value from the store's column. Setting a new record set resets the model.
 */
#include "viewer/dialogs/RecordSetTableModel.h"

#include <algorithm>

namespace tractview::dialogs {

RecordSetTableModel::RecordSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordSetTableModel::setRecords(mapcomponent::RecordSetPtr records) {
    beginResetModel();
    records_ = std::move(records);
    endResetModel();
}

std::uint32_t RecordSetTableModel::featureAt(int row) const {
    // Indexes features() directly, so the row must be below rowCount() and a record set must be
    // set.
    return records_->features()[std::size_t(row)];
}

int RecordSetTableModel::rowOf(std::uint32_t feature) const {
    if (!records_) {
        return -1;
    }
    // A record set keeps its features in feature order.
    const auto& features = records_->features();
    // A binary search, which relies on the sorted feature order; the feature is found only when
    // the value at the lower bound equals it.
    const auto found = std::lower_bound(features.begin(), features.end(), feature);
    return found != features.end() && *found == feature ? int(found - features.begin()) : -1;
}

int RecordSetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !records_ ? 0 : records_->count();
}

int RecordSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !records_ ? 0 : int(records_->store()->fields().size());
}

QVariant RecordSetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    // Columns are indexed by feature number, not by row: row 0 showing feature 17 reads
    // values[17], and a feature past the column's end gives an empty cell.
    const std::vector<QVariant>& values = records_->store()->column(index.column());
    const std::uint32_t feature = featureAt(index.row());
    return feature < values.size() ? values[feature] : QVariant();
}

QVariant RecordSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    return section >= 0 && section < columnCount()
               ? QVariant(records_->store()->fields()[std::size_t(section)].name)
               : QVariant();
}

}  // namespace tractview::dialogs
