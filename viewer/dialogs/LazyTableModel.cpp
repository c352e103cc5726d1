/*
 * Holds the rows of a record cursor for a Qt grid and reads them in batches of batch_ rows.
 * setCursor resets the model and loads the first batch, the view calls canFetchMore and fetchMore
 * as it scrolls, and fetchUntil reads up to a given row on demand. Rows only grow until the next
 * setCursor. A read error ends the reading but keeps the rows already read.
 */
#include "viewer/dialogs/LazyTableModel.h"

#include "platform/projectdb/DatabaseError.h"
#include "platform/projectdb/SqlText.h"

namespace tractview::dialogs {

LazyTableModel::LazyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void LazyTableModel::setCursor(std::optional<projectdb::RecordCursor> cursor) {
    beginResetModel();
    rows_.clear();
    fields_.clear();
    cursor_ = std::move(cursor);
    if (cursor_) {
        fields_ = cursor_->fieldNames();
    }
    endResetModel();
    // Runs after the reset so the first batch reaches the grid as inserted rows; with no cursor it
    // does nothing.
    fetchMore();
}

bool LazyTableModel::fetchUntil(int row) {
    // Each pass adds up to one batch: with 256 rows a batch, asking for row 600 reads three
    // batches to 768 rows, or stops early when the cursor ends.
    while (row >= rowCount() && canFetchMore()) {
        fetchMore();
    }
    return row < rowCount();
}

int LazyTableModel::column(const std::string& fieldName) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (projectdb::sameName(fields_[i], fieldName)) {
            return int(i);
        }
    }
    return -1;
}

const projectdb::Value& LazyTableModel::value(int row, int column) const {
    // at() throws std::out_of_range for a row or column not yet read.
    return rows_.at(std::size_t(row)).at(std::size_t(column));
}

int LazyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int LazyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant LazyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const projectdb::Value& v = value(index.row(), index.column());
    // A null value gives an empty cell; the tooltip shows the same text as the cell.
    return v.isNull() ? QVariant() : QVariant(QString::fromStdString(v.text()));
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    return section >= 0 && section < columnCount()
               ? QVariant(QString::fromStdString(fields_[std::size_t(section)]))
               : QVariant();
}

bool LazyTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && cursor_ && !cursor_->atEnd();
}

void LazyTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) {
        return;
    }
    std::vector<std::vector<projectdb::Value>> batch;
    try {
        batch = cursor_->fetch(std::size_t(batch_));
    } catch (const projectdb::DatabaseError&) {
        // With the cursor gone, canFetchMore is false, so fetchUntil's loop and the view stop
        // asking for more.
        cursor_.reset();  // a table that cannot be read further shows what it gave
    }
    if (batch.empty()) {
        return;
    }
    const int first = rowCount();
    // The new rows follow the last one: 256 rows added after 256 become rows 256 to 511.
    beginInsertRows({}, first, first + int(batch.size()) - 1);
    for (auto& row : batch) {
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

}  // namespace tractview::dialogs
