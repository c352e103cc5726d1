// The rows of a dBase table as the grid shows and edits them. Every change is
// confirmed first and then written to the file at once, through an editor
// that replaces the file in one step; a refusal or a failure leaves the file
// as it was.
#pragma once

#include "platform/dbase/DbaseEditor.h"
#include "platform/dbase/DbaseValue.h"
#include "platform/profile/AtomicFile.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tractview::fieldpeek {

class DataGridModel : public QAbstractTableModel {
  public:
    // `ops` carries the system calls of file replacement; tests make them fail.
    explicit DataGridModel(std::filesystem::path file,
                           profile::FileOps& ops = profile::FileOps::system(),
                           QObject* parent = nullptr);

    const std::filesystem::path& file() const { return file_; }

    // Reads the table again: its fields and its records not marked deleted.
    // Throws dbase::DbaseError; the rows shown are then unchanged.
    void requery();

    // The record of the file a row shows, numbered from 0 in file order.
    std::int64_t recordOf(int row) const { return rows_.at(static_cast<size_t>(row)).record; }

    // Asks "Delete Current Row?"; on Yes marks the row's record deleted in
    // the file and drops the row. False when refused or failed.
    bool deleteRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A changed value asks "Commit changes?"; on Yes it is written to the file
    // and the row shows what the file now holds. False when refused or failed.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    struct Row {
        std::int64_t record;
        std::vector<dbase::DbaseValue> values;
    };

    // Makes `change` to the record `shown` on an editor of the file and commits
    // it; reports a failure and answers false. A file whose fields or record no
    // longer hold what the row shows (it was rewritten since it was read) is
    // not changed: the change would land on another record.
    bool writeThrough(const Row& shown, const std::function<void(dbase::DbaseEditor&)>& change);
    bool showsFileRecord(const dbase::DbaseTable& table, const Row& shown) const;

    std::filesystem::path file_;
    profile::FileOps& ops_;
    std::vector<std::string> fieldNames_;
    std::vector<Row> rows_;
};

}  // namespace tractview::fieldpeek
