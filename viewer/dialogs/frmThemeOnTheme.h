// The "Theme on theme Selection" window: collects the target layer and an optional search
// distance, and hands them to the main window (TargetLayer, SearchByDist, SearchDist).
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

class frmThemeOnTheme : public QDialog {
    Q_OBJECT

  public:
    explicit frmThemeOnTheme(core::frmMain& host);

    void chkSearchByDistance_Click();
    void cmdOK_Click();
    // Cancel, Esc and the window's close button: no target, no search.
    void reject() override;

    QLabel* Label2 = nullptr;  // the explanation, set by the host
    QComboBox* cmbTargetLayer = nullptr;
    QCheckBox* chkSearchByDistance = nullptr;
    QLabel* lblDistance = nullptr;
    QLineEdit* txtDistance = nullptr;
    QLabel* lblUnits = nullptr;

  private:
    void buildLayout();
    void fillLayers();

    core::frmMain& host_;
};

}  // namespace tractview::dialogs
