/*
 * Keeps an in-memory copy of a dBase table's field names and live records for a Qt view, and
 * writes each edit or delete straight to the file. requery loads the whole table into fieldNames_
 * and rows_, and each row remembers its record number in the file. setData and deleteRow ask the
 * user first, then go through writeThrough. It opens an editor on the file, checks that the file
 * still holds what the row shows, applies the change and commits through ops_. A row in memory
 * changes only after writeThrough succeeds.
 */
#include "controls/fieldpeek/DataGridModel.h"

#include "controls/fieldpeek/Messages.h"
#include "platform/dbase/DbaseError.h"
#include "platform/dbase/DbaseTable.h"
#include "platform/ui/UiService.h"

namespace tractview::fieldpeek {

namespace {

bool confirmed(const char* question) {
    return ui::messageBox(question, kMessageTitle, ui::Icon::Question, ui::Buttons::YesNo) ==
           ui::Answer::Yes;
}

QString textOf(const dbase::DbaseValue& value) {
    return QString::fromStdString(dbase::toText(value));
}

}  // namespace

DataGridModel::DataGridModel(std::filesystem::path file, profile::FileOps& ops, QObject* parent)
    : QAbstractTableModel(parent), file_(std::move(file)), ops_(ops) {}

void DataGridModel::requery() {
    const dbase::DbaseTable table(file_);
    std::vector<std::string> names;
    for (const dbase::DbaseField& field : table.fields()) {
        names.push_back(field.name);
    }
    std::vector<Row> rows;
    const std::int64_t count = table.recordCount();
    for (std::int64_t record = 0; record < count; ++record) {
        // Records without values are skipped, so row and record numbers can differ: with record 1
        // deleted, row 1 shows record 2.
        if (auto values = table.readRecord(record)) {
            rows.push_back({record, std::move(*values)});
        }
    }
    // The file is read in full before the reset begins, so a throw above leaves the shown rows and
    // names untouched.
    beginResetModel();
    fieldNames_ = std::move(names);
    rows_ = std::move(rows);
    endResetModel();
}

bool DataGridModel::showsFileRecord(const dbase::DbaseTable& table, const Row& shown) const {
    // Same field count, names in the same order, and identical record values are all required. The
    // record bound also keeps readRecord within the file.
    if (table.fields().size() != fieldNames_.size() || shown.record >= table.recordCount()) {
        return false;
    }
    for (size_t i = 0; i < fieldNames_.size(); ++i) {
        if (table.fields()[i].name != fieldNames_[i]) {
            return false;
        }
    }
    const auto values = table.readRecord(shown.record);
    return values && *values == shown.values;
}

bool DataGridModel::writeThrough(const Row& shown,
                                 const std::function<void(dbase::DbaseEditor&)>& change) {
    try {
        dbase::DbaseEditor editor(file_);
        // Returning before commit leaves the file as it was. So does a DbaseError thrown by
        // `change`, because commit is then skipped.
        if (!showsFileRecord(editor.table(), shown)) {
            reportGridError("The table " + file_.string() +
                            " has changed since it was read; the change was not made. Refresh "
                            "the grid and try again.");
            return false;
        }
        change(editor);
        editor.commit(ops_);
        return true;
    } catch (const dbase::DbaseError& error) {
        reportGridError(error.what());
        return false;
    }
}

bool DataGridModel::deleteRow(int row) {
    // An out-of-range row, including -1 from an empty selection, returns before any question is
    // asked.
    if (row < 0 || row >= rowCount() || !confirmed("Delete Current Row?")) {
        return false;
    }
    const std::int64_t record = recordOf(row);
    if (!writeThrough(rows_[static_cast<size_t>(row)],
                      [record](dbase::DbaseEditor& editor) { editor.deleteRecord(record); })) {
        return false;
    }
    // The row is dropped only after the file commit, so a failed delete keeps the row on screen.
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    return true;
}

int DataGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fieldNames_.size());
}

QVariant DataGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const Row& row = rows_[static_cast<size_t>(index.row())];
    return textOf(row.values.at(static_cast<size_t>(index.column())));
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // Rows are numbered from 1 in view order, not by file record: row 0 showing record 5 is
        // labelled 1.
        return section + 1;
    }
    if (section < 0 || section >= columnCount()) {
        return {};
    }
    return QString::fromStdString(fieldNames_[static_cast<size_t>(section)]);
}

Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const {
    // Every valid cell is editable; setData decides whether an edit is written.
    return QAbstractTableModel::flags(index) |
           (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

bool DataGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::EditRole) {
        return false;
    }
    const QString text = value.toString();
    // An edit that leaves the text as it was changes nothing, so nothing is asked.
    if (text == data(index, Qt::EditRole).toString() || !confirmed("Commit changes?")) {
        return false;
    }
    Row& row = rows_[static_cast<size_t>(index.row())];
    std::vector<dbase::DbaseValue> written;
    const bool done = writeThrough(row, [&](dbase::DbaseEditor& editor) {
        editor.setValue(row.record, static_cast<size_t>(index.column()), text.toStdString());
        // The record is read back inside the editor, so the row takes the stored form of the value
        // rather than the typed text.
        written = *editor.table().readRecord(row.record);
    });
    if (!done) {
        return false;
    }
    row.values = std::move(written);
    // The whole row is signalled, since every value was replaced by the reread record.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

}  // namespace tractview::fieldpeek
