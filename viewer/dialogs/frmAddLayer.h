// The "Add Layer" window: a shapefile, an image with its world file, a table of a drawing
// (picked as a file, with the kind of entities to show) or a layer of a spatial database
// server (connection fields and the list of the server's layers). OK adds the layer to
// the current map for this session.
#pragma once

#include <QDialog>

#include "viewer/core/AddedLayers.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

class frmAddLayer : public QDialog {
    Q_OBJECT

  public:
    explicit frmAddLayer(core::frmMain& host);

    // What the fields ask for.
    core::NewLayer request() const;
    void cmdBrowse_Click();
    // Fills the layer list from the server the fields name; says why when it cannot.
    void cmdListLayers_Click();
    // Adds the layer and closes; on failure says why and stays open.
    void cmdOK_Click();

    // The name of the layer added by the last OK; empty before.
    const std::string& addedName() const { return added_; }

    QComboBox* cmbKind = nullptr;  // shapefile, image, drawing, server
    QStackedWidget* pages = nullptr;
    QLineEdit* txtFile = nullptr;
    QComboBox* cmbDrawingKind = nullptr;
    QCheckBox* chkReadWhole = nullptr;
    QLineEdit* txtHost = nullptr;
    QLineEdit* txtPort = nullptr;
    QLineEdit* txtDatabase = nullptr;
    QLineEdit* txtUser = nullptr;
    QComboBox* cmbServerLayer = nullptr;

  private:
    void kindChanged(int kind);

    core::frmMain& host_;
    std::string added_;
};

// Connects File > Add Layer... and File > Remove Layer of the main window.
void attachAddLayer(core::frmMain& host);

}  // namespace tractview::dialogs
