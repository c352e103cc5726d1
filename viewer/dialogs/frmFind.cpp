/*
 * The Find Features dialog searches the chosen map layers for a text and acts on the feature of a
 * picked result row. load() offers the map's layers, empties the search history and gives the
 * tracking layer a single pin symbol. cmdFind_Click hands each selected layer to the
 * FeatureFinder, which keeps the result rows and their shapes, and copies those rows into the grid
 * in the same order. The action buttons stay disabled until a grid row is clicked, and each asks
 * currentShape() for that row's feature. Pan and zoom go through moveMapTo, which hides the dialog
 * and clears doneDrawing while the map takes the new extent.
 */
#include "viewer/dialogs/frmFind.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/Resources.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::dialogs {

namespace {

// Rounds the horizontal twips-to-pixels conversion to the nearest whole pixel.
int twipsWide(double twips) {
    return int(std::lround(ui::twipsToPixelsX(twips)));
}

// The box is created without a parent; adding it to the dialog's layout reparents it.
QGroupBox* step(const QString& title, QLayout* content) {
    auto* box = new QGroupBox(title);
    box->setLayout(content);
    return box;
}

// The one tracking symbol: load() installs it as symbol 0, and cmdInsertPin_Click adds its events
// with index 0.
mapcomponent::Symbol pinSymbol() {
    mapcomponent::Symbol pin;
    pin.SymbolType = mapcomponent::MarkerSymbol;
    pin.style = 4;
    pin.color = 0x00FF0000;  // blue
    pin.font = QFont("Wingdings");
    pin.font.setBold(false);
    pin.size = 16;
    pin.characterIndex = 88;
    return pin;
}

}  // namespace

// The actions wait for a clicked row, and Find waits for at least one selected layer.
frmFind::frmFind(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Find Features");
    buildLayout();
    setActionsEnabled(false);
    cmdFind->setEnabled(false);
    if (parent) {
        ui::ownWindow(*this, *parent, "Find");
    }
}

void frmFind::buildLayout() {
    cboSearchList = new QComboBox;
    cboSearchList->setObjectName("cboSearchList");
    cboSearchList->setEditable(true);
    cboSearchList->setInsertPolicy(QComboBox::NoInsert);  // the search keeps the history
    // Without a completer nothing changes what the user typed: no inline completion, and
    // Enter matches history entries by exact case only.
    cboSearchList->setCompleter(nullptr);
    cboSearchList->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cmdFind = new QPushButton("Find");
    cmdFind->setObjectName("cmdFind");
    cmdFind->setDefault(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(cboSearchList, 1);
    searchRow->addWidget(cmdFind);

    lstLayers = new QListWidget;
    lstLayers->setObjectName("lstLayers");
    // MultiSelection lets each click toggle one layer without holding a modifier key.
    lstLayers->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* layerBox = new QVBoxLayout;
    layerBox->addWidget(lstLayers);

    grdFind = new QTableWidget;
    grdFind->setObjectName("grdFind");
    grdFind->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFind->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFind->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFind->verticalHeader()->hide();
    grdFind->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdFind->horizontalHeader()->setStretchLastSection(true);
    // The sum of the three column widths addRow sets, plus 300 twips for the frame and scroll bar.
    grdFind->setMinimumWidth(twipsWide(1365 + 1154 + 2085 + 300));
    lblNumFeats = new QLabel("0 matches found");
    lblNumFeats->setObjectName("lblNumFeats");
    auto* gridBox = new QVBoxLayout;
    gridBox->addWidget(grdFind);
    gridBox->addWidget(lblNumFeats);

    cmdHighlight = new QPushButton("Highlight");
    cmdInsertPin = new QPushButton("Insert Pin");
    cmdPanTo = new QPushButton("Pan To");
    cmdZoomTo = new QPushButton("Zoom To");
    auto* actionRow = new QHBoxLayout;
    // Turning off autoDefault keeps Enter on Find, the default button, even when an action button
    // has focus.
    for (QPushButton* b : {cmdHighlight, cmdInsertPin, cmdPanTo, cmdZoomTo}) {
        b->setAutoDefault(false);
        actionRow->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step("1. Enter a search string", searchRow));
    layout->addWidget(step("2. Choose which layers to search", layerBox), 1);
    layout->addWidget(step("3. Pick a feature", gridBox), 3);
    layout->addWidget(step("4. Select the operation to perform", actionRow));

    connect(cmdFind, &QPushButton::clicked, this, &frmFind::cmdFind_Click);
    connect(cmdHighlight, &QPushButton::clicked, this, &frmFind::cmdHighlight_Click);
    connect(cmdInsertPin, &QPushButton::clicked, this, &frmFind::cmdInsertPin_Click);
    connect(cmdPanTo, &QPushButton::clicked, this, &frmFind::cmdPanTo_Click);
    connect(cmdZoomTo, &QPushButton::clicked, this, &frmFind::cmdZoomTo_Click);
    connect(lstLayers, &QListWidget::itemSelectionChanged, this,
            [this] { cmdFind->setEnabled(!lstLayers->selectedItems().isEmpty()); });
    connect(grdFind, &QTableWidget::cellClicked, this,
            [this](int row, int) { grdFind_Click(row); });
}

void frmFind::setActionsEnabled(bool enabled) {
    for (QPushButton* b : {cmdHighlight, cmdInsertPin, cmdPanTo, cmdZoomTo}) {
        b->setEnabled(enabled);
    }
}

void frmFind::load() {
    // The history and layer list are emptied first, so a map-less load leaves both empty.
    cboSearchList->clear();
    lstLayers->clear();
    if (xMap == nullptr) {
        return;
    }
    for (int i = 0; i < xMap->Layers().count(); ++i) {
        const auto layer = xMap->Layers().item(i);
        // Layers whose LayerType() is not 0 are never listed. cmdFind_Click also skips any listed
        // layer that is not a feature layer.
        if (layer->LayerType() == 0) {
            lstLayers->addItem(layer->Name());
        }
    }
    mapcomponent::TrackingLayer& tracking = xMap->trackingLayer();
    // Removes pins left from an earlier session and redraws the tracking layer without them.
    tracking.setSymbolCount(1);
    tracking.symbol(0) = pinSymbol();
    tracking.clearEvents();
    tracking.refresh();
}

void frmFind::cmdFind_Click() {
    const QString text = cboSearchList->currentText();
    // The empty check comes before the map check, so the user is told even when no map is set.
    if (text.isEmpty()) {
        ui::messageBox("Please enter a search string", core::kProgramTitle, ui::Icon::Information);
        return;
    }
    if (xMap == nullptr) {
        return;
    }
    // Each search removes the pins from the previous one.
    xMap->trackingLayer().clearEvents();
    xMap->trackingLayer().refresh();
    // No return follows this point, so the wait cursor is always restored at the end.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grdFind->clear();
    grdFind->setRowCount(0);
    // With no columns, the next addRow recreates the headers. A search with no matches leaves the
    // grid blank.
    grdFind->setColumnCount(0);
    setActionsEnabled(false);
    // The finder is emptied once, then searchLayer adds each layer's matches after the ones
    // before.
    finder_.clear();
    for (int i = 0; i < lstLayers->count(); ++i) {
        QListWidgetItem* item = lstLayers->item(i);
        if (!item->isSelected()) {
            continue;
        }
        const auto layer = xMap->Layers().item(item->text());
        if (const auto* features = layer ? layer->asFeatureLayer() : nullptr) {
            finder_.searchLayer(item->text(), *features, text);
        }
    }
    for (const FindRow& row : finder_.rows()) {
        addRow(row);
    }
    lblNumFeats->setText(QString::number(finder_.rows().size()) + " matches found");
    // Only a new text, compared exactly and case-sensitively, enters the history, and it goes to
    // the top. Repeating a search does not duplicate it.
    if (cboSearchList->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        cboSearchList->insertItem(0, text);
        cboSearchList->setCurrentIndex(0);
    }
    QApplication::restoreOverrideCursor();
}

void frmFind::addRow(const FindRow& row) {
    // The columns are set up on the first row, so the grid has headers only when there are
    // results.
    if (grdFind->columnCount() == 0) {
        grdFind->setColumnCount(3);
        grdFind->setHorizontalHeaderLabels({"Layer", "Field", "Value"});
        grdFind->setColumnWidth(0, twipsWide(1365));
        grdFind->setColumnWidth(1, twipsWide(1154));
        grdFind->setColumnWidth(2, twipsWide(2085));
    }
    const int r = grdFind->rowCount();
    grdFind->insertRow(r);
    grdFind->setItem(r, 0, new QTableWidgetItem(row.layer));
    grdFind->setItem(r, 1, new QTableWidgetItem(row.field));
    grdFind->setItem(r, 2, new QTableWidgetItem(row.value));
}

void frmFind::grdFind_Click(int row) {
    setActionsEnabled(true);
    grdFind->selectRow(row);
}

// The grid rows are added in the finder's row order, so the grid's current row indexes the finder
// directly.
std::optional<mapcomponent::Shape> frmFind::currentShape() const {
    if (xMap == nullptr || grdFind->currentRow() < 0) {
        return std::nullopt;
    }
    return finder_.shapeOfRow(grdFind->currentRow());
}

void frmFind::cmdHighlight_Click() {
    if (const auto shape = currentShape()) {
        xMap->flashShape(*shape, 3);
    }
}

void frmFind::cmdInsertPin_Click() {
    const auto shape = currentShape();
    if (!shape) {
        return;
    }
    mapcomponent::Point pin;
    // A point gets the pin on itself, a line on its first vertex and a polygon on its centroid.
    // Any other shape type gets no pin.
    switch (shape->shapeType()) {
        case mapcomponent::PointShape:
            pin = {shape->X(), shape->Y()};
            break;
        case mapcomponent::LineShape:
            pin = shape->Points(0);
            break;
        case mapcomponent::PolygonShape:
            pin = shape->Centroid();
            break;
        default:
            return;
    }
    // Symbol index 0 is the pin symbol that load() installed.
    xMap->trackingLayer().addEvent(mapcomponent::Shape::point(pin.X, pin.Y), 0);
    xMap->trackingLayer().refresh();
}

void frmFind::moveMapTo(const mapcomponent::Rectangle& extent) {
    // processEvents lets the hide take effect before setExtent redraws the map. The dialog is not
    // shown again here.
    hide();
    QCoreApplication::processEvents();
    doneDrawing = false;
    xMap->setExtent(extent);
    doneDrawing = true;
}

// Keeps the map's current size and only shifts it. With the centre at (100, 50) and the target at
// (130, 40), the extent moves by (30, -10).
void frmFind::cmdPanTo_Click() {
    const auto shape = currentShape();
    if (!shape) {
        return;
    }
    const mapcomponent::Point target = shape->shapeType() == mapcomponent::PointShape
                                           ? mapcomponent::Point{shape->X(), shape->Y()}
                                           : shape->Extent().center();
    mapcomponent::Rectangle extent = xMap->Extent();
    extent.moveBy(target.X - extent.center().X, target.Y - extent.center().Y);
    moveMapTo(extent);
}

void frmFind::cmdZoomTo_Click() {
    const auto shape = currentShape();
    if (!shape) {
        return;
    }
    mapcomponent::Rectangle extent;
    // A point has no area to fit, so the map centres on it and its extent is scaled by 0.1 about
    // the centre. Other shapes get their own extent scaled by 1.1 about its centre.
    if (shape->shapeType() == mapcomponent::PointShape) {
        extent = xMap->Extent();
        extent.moveBy(shape->X() - extent.center().X, shape->Y() - extent.center().Y);
        extent.scaleAboutCenter(0.1);
    } else {
        extent = shape->Extent();
        extent.scaleAboutCenter(1.1);
    }
    moveMapTo(extent);
}

}  // namespace tractview::dialogs
