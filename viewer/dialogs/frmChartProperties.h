// Chooses what to chart of the selected records: numeric fields as groups (series),
// a field whose values label the records, and a title.
#pragma once

#include <QDialog>
#include <functional>

#include "viewer/dialogs/ChartTable.h"
#include "viewer/mapcomponent/RecordSet.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tractview::dialogs {

class frmChartProperties : public QDialog {
    Q_OBJECT

  public:
    explicit frmChartProperties(QWidget* parent = nullptr);

    // The selected records; fills the field lists.
    void setRecordset(mapcomponent::RecordSetPtr records);
    const mapcomponent::RecordSetPtr& Recordset() const { return records_; }
    // Records + 1.
    int chartRows() const { return rows_; }

    // Shows the finished table; by default in a modal chart window.
    std::function<void(const ChartTable&)> showChart;

    QLineEdit* txtTitle() const { return txtTitle_; }
    QListWidget* lstFields() const { return lstFields_; }
    QListWidget* lstGroups() const { return lstGroups_; }
    QComboBox* cboLabelField() const { return cboLabelField_; }
    QPushButton* cmdAdd() const { return cmdAdd_; }
    QPushButton* cmdDelete() const { return cmdDelete_; }
    QPushButton* cmdOk() const { return cmdOk_; }

    void addGroup();
    void deleteGroup();
    void accept() override;

  private:
    void enableGroupButtons();

    mapcomponent::RecordSetPtr records_;
    int rows_ = 1;
    QLineEdit* txtTitle_;
    QListWidget* lstFields_;
    QListWidget* lstGroups_;
    QComboBox* cboLabelField_;
    QPushButton* cmdAdd_;
    QPushButton* cmdDelete_;
    QPushButton* cmdOk_;
};

}  // namespace tractview::dialogs
