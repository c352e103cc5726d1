// The records of a SELECT text for a grid, read a batch at a time: the first rows
// show at once and the rest arrive as the grid scrolls towards them, so a table of
// any length opens without a wait.
#pragma once

#include <QAbstractTableModel>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/projectdb/RecordCursor.h"

namespace tractview::dialogs {

class LazyTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    static constexpr int kDefaultBatch = 256;

    explicit LazyTableModel(QObject* parent = nullptr);

    // Shows the cursor's records, reading the first batch now. Null shows nothing.
    void setCursor(std::optional<projectdb::RecordCursor> cursor);
    int batchSize() const { return batch_; }
    void setBatchSize(int rows) { batch_ = rows > 0 ? rows : 1; }

    // Reads batches until the row is there; false when the records end before it.
    bool fetchUntil(int row);
    // The field's column, compared without regard to case; -1 when absent.
    int column(const std::string& fieldName) const;
    const projectdb::Value& value(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

  private:
    std::optional<projectdb::RecordCursor> cursor_;
    std::vector<std::string> fields_;
    std::vector<std::vector<projectdb::Value>> rows_;
    int batch_ = kDefaultBatch;
};

}  // namespace tractview::dialogs
