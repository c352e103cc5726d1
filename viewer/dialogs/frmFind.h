// The Find Features window: looks for a text in the text fields of chosen layers, lists
// every matching value and acts on the feature of a picked row (flash, pin, pan, zoom).
#pragma once

#include <QDialog>

#include "viewer/dialogs/FeatureFinder.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace mapcomponent {
class Map;
}

namespace tractview::dialogs {

class frmFind : public QDialog {
    Q_OBJECT

  public:
    explicit frmFind(QWidget* parent = nullptr);

    // Set by the host before load().
    mapcomponent::Map* xMap = nullptr;
    // False while a pan or zoom is handing a new extent to the map.
    bool doneDrawing = true;

    // Opening: empties the history, offers the map's feature layers and sets up the pin.
    void load();

    // The buttons.
    void cmdFind_Click();
    void cmdHighlight_Click();
    void cmdInsertPin_Click();
    void cmdPanTo_Click();
    void cmdZoomTo_Click();
    // A click in the results grid.
    void grdFind_Click(int row);

    QComboBox* cboSearchList = nullptr;
    QListWidget* lstLayers = nullptr;
    QTableWidget* grdFind = nullptr;
    QLabel* lblNumFeats = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdHighlight = nullptr;
    QPushButton* cmdInsertPin = nullptr;
    QPushButton* cmdPanTo = nullptr;
    QPushButton* cmdZoomTo = nullptr;

    const FeatureFinder& finder() const { return finder_; }

  private:
    void buildLayout();
    void addRow(const FindRow& row);
    void setActionsEnabled(bool enabled);
    // The feature of the grid's current row, if any.
    std::optional<mapcomponent::Shape> currentShape() const;
    // Hides the window so the map repaints in full, then shows the rectangle.
    void moveMapTo(const mapcomponent::Rectangle& extent);

    FeatureFinder finder_;
};

}  // namespace tractview::dialogs
