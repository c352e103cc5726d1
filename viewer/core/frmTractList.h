// "Tract List": the tracts a Shift-click of the rationale tool found, one row
// each (identifier, deposit type, page). "Rationale" opens the selected tract's
// page; "Activate" draws, among the tract layers found, only the selected
// tract's layer.
#pragma once

#include <QWidget>
#include <string>

class QPushButton;
class QTreeWidget;

namespace tractview::core {

class frmMain;
class TractRationale;

class frmTractList : public QWidget {
    Q_OBJECT

  public:
    frmTractList(frmMain& host, TractRationale& rationale);

    void clearRows();
    void addRow(const std::string& name, const std::string& depositType, const std::string& html);
    int rowCount() const;

    // The buttons' actions.
    void ShowSelectedRationale();
    void ActivateSelectedTract();

    QTreeWidget* ListView1() const { return list_; }
    QPushButton* cmdRationale() const { return cmdRationale_; }
    QPushButton* cmdActivate() const { return cmdActivate_; }
    QPushButton* cmdClose() const { return cmdClose_; }

  private:
    frmMain& host_;
    TractRationale& rationale_;
    QTreeWidget* list_;
    QPushButton* cmdRationale_;
    QPushButton* cmdActivate_;
    QPushButton* cmdClose_;
};

}  // namespace tractview::core
