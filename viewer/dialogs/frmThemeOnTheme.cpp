/*
 * Asks for a target layer and an optional search distance, and writes them to the main window. The
 * constructor builds the widgets, lists the map's layers with none chosen, and sets the distance
 * controls to match the unticked box. OK checks both inputs and, if they pass, stores TargetLayer,
 * SearchByDist and SearchDist on the host and accepts. Every cancel clears TargetLayer and
 * SearchDist.
 */
#include "viewer/dialogs/frmThemeOnTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::dialogs {

frmThemeOnTheme::frmThemeOnTheme(core::frmMain& host) : QDialog(&host), host_(host) {
    setWindowTitle("Theme on theme Selection");
    buildLayout();
    fillLayers();
    // This runs once here so that the distance controls start disabled, matching the box, which
    // starts unticked.
    chkSearchByDistance_Click();
    ui::ownWindow(*this, host, "ThemeOnTheme");
}

void frmThemeOnTheme::buildLayout() {
    Label2 = new QLabel;
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);

    cmbTargetLayer = new QComboBox;
    cmbTargetLayer->setObjectName("cmbTargetLayer");
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel("Target Layer:"));
    targetRow->addWidget(cmbTargetLayer, 1);

    chkSearchByDistance = new QCheckBox("Use a distance to search for features");
    chkSearchByDistance->setObjectName("chkSearchByDistance");
    lblDistance = new QLabel("Distance:");
    txtDistance = new QLineEdit;
    txtDistance->setObjectName("txtDistance");
    lblUnits = new QLabel("(meters)");
    auto* distanceRow = new QHBoxLayout;
    distanceRow->addWidget(lblDistance);
    distanceRow->addWidget(txtDistance, 1);
    distanceRow->addWidget(lblUnits);
    auto* frameLayout = new QVBoxLayout;
    frameLayout->addWidget(chkSearchByDistance);
    frameLayout->addLayout(distanceRow);
    auto* frame = new QGroupBox("Search By Distance");
    frame->setLayout(frameLayout);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addLayout(targetRow);
    layout->addWidget(frame);
    layout->addWidget(buttons);

    connect(chkSearchByDistance, &QCheckBox::clicked, this,
            &frmThemeOnTheme::chkSearchByDistance_Click);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmThemeOnTheme::cmdOK_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &frmThemeOnTheme::reject);
}

void frmThemeOnTheme::fillLayers() {
    mapcomponent::LayerList& layers = host_.MapArea()->Layers();
    for (int i = 0; i < layers.count(); ++i) {
        // Null entries are skipped, and names are listed in the map's layer order.
        if (const auto layer = layers.item(i)) {
            cmbTargetLayer->addItem(layer->Name());
        }
    }
    // With no layer chosen the text is empty, so OK refuses until the user picks one.
    cmbTargetLayer->setCurrentIndex(-1);  // the user chooses
}

void frmThemeOnTheme::chkSearchByDistance_Click() {
    const bool ticked = chkSearchByDistance->isChecked();
    lblDistance->setEnabled(ticked);
    txtDistance->setEnabled(ticked);
    lblUnits->setEnabled(ticked);
    QPalette palette = txtDistance->palette();
    // White when enabled and the window colour when disabled, so the field looks greyed along with
    // its labels.
    palette.setColor(QPalette::Base, ticked ? QColor(Qt::white)
                                            : palette.color(QPalette::Active, QPalette::Window));
    txtDistance->setPalette(palette);
}

void frmThemeOnTheme::cmdOK_Click() {
    const bool ticked = chkSearchByDistance->isChecked();
    bool numeric = false;
    // The text is parsed even when the box is unticked: " 40 " gives 40, while "" or "40 m" leaves
    // numeric false.
    const double distance = txtDistance->text().trimmed().toDouble(&numeric);
    // The distance is checked before the layer, so when both are wrong only the distance message
    // shows.
    if (ticked && !numeric) {
        ui::messageBox("You have to specify a valid distance", core::kProgramTitle,
                       ui::Icon::Information);
        return;
    }
    if (cmbTargetLayer->currentText().isEmpty()) {
        ui::messageBox("Please select a Target layer", core::kProgramTitle);
        return;
    }
    host_.TargetLayer = cmbTargetLayer->currentText().toStdString();
    host_.SearchByDist = ticked;
    // An unticked box stores 0 whatever the field holds.
    host_.SearchDist = ticked ? distance : 0;
    accept();
}

void frmThemeOnTheme::reject() {
    // SearchByDist keeps its old value; only the target and the distance are cleared.
    host_.TargetLayer.clear();
    host_.SearchDist = 0;
    QDialog::reject();
}

}  // namespace tractview::dialogs
