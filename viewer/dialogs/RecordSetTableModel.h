// The records of a map layer's record set for a grid: one row per record in the record
// set's order, one column per attribute field of the layer. For layers whose features
// come from a data-source plug-in (a drawing, a server layer), which have no dBase table
// to link into the project database.
#pragma once

#include <QAbstractTableModel>

#include "viewer/mapcomponent/RecordSet.h"

namespace tractview::dialogs {

class RecordSetTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit RecordSetTableModel(QObject* parent = nullptr);

    // Null shows nothing.
    void setRecords(mapcomponent::RecordSetPtr records);
    const mapcomponent::RecordSetPtr& records() const { return records_; }
    // The feature shown in a row.
    std::uint32_t featureAt(int row) const;
    // The row of a feature; -1 when the record set does not hold it.
    int rowOf(std::uint32_t feature) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    mapcomponent::RecordSetPtr records_;
};

}  // namespace tractview::dialogs
