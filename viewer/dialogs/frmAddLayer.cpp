/*
 * Builds the Add Layer dialog and connects the main window's add and remove actions. The kind box
 * switches a stacked widget between a file page, shared by shapefiles, images and drawings, and a
 * server page. request collects every field into a NewLayer whatever the kind, and Browse, List
 * Layers and OK all read from it. OK passes the request to core::addLayer and closes only when a
 * layer name comes back.
 */
#include "viewer/dialogs/frmAddLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/ui/UiService.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/GeoDataset.h"

namespace tractview::dialogs {

namespace {

using Kind = core::NewLayer::Kind;

// The kinds in the order of the kind box.
constexpr Kind kKinds[] = {Kind::Shapefile, Kind::Image, Kind::Drawing, Kind::Server};
// In the same order as kKinds, so the kind box index picks the kind in both kindChanged and
// request.
constexpr const char* kKindNames[] = {"Shapefile", "Image with world file", "Drawing table",
                                      "Server layer"};
// Each pair is the label shown and the item data that request returns as drawingKind.
constexpr const char* kDrawingKinds[][2] = {{"Lines", "[CADLine]"},
                                            {"Areas", "[CADArea]"},
                                            {"Points", "[CADPoint]"},
                                            {"Texts", "[CADText]"}};

// Each filter is a label and its patterns joined by "|"; drawings and any other kind fall to the
// default.
const char* fileFilter(Kind kind) {
    switch (kind) {
        case Kind::Shapefile:
            return "Shapefiles (*.shp)|*.shp";
        case Kind::Image:
            return "Images (*.tif;*.tiff;*.png;*.jpg;*.bmp)|*.tif;*.tiff;*.png;*.jpg;*.bmp";
        default:
            return "Drawings (*.dxf;*.dgn;*.dwg)|*.dxf;*.dgn;*.dwg";
    }
}

}  // namespace

frmAddLayer::frmAddLayer(core::frmMain& host) : QDialog(&host), host_(host) {
    setWindowTitle("Add Layer");
    cmbKind = new QComboBox(this);
    for (const char* name : kKindNames) {
        cmbKind->addItem(name);
    }

    auto* filePage = new QWidget;
    txtFile = new QLineEdit;
    auto* browse = new QPushButton("&Browse...");
    connect(browse, &QPushButton::clicked, this, &frmAddLayer::cmdBrowse_Click);
    cmbDrawingKind = new QComboBox;
    for (const auto& drawingKind : kDrawingKinds) {
        cmbDrawingKind->addItem(drawingKind[0], QString(drawingKind[1]));
    }
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(txtFile, 1);
    fileRow->addWidget(browse);
    auto* fileForm = new QFormLayout(filePage);
    fileForm->addRow("File:", fileRow);
    fileForm->addRow("Features:", cmbDrawingKind);
    chkReadWhole = new QCheckBox("Read drawings &whole");
    chkReadWhole->setToolTip(
        "Also hatches, splines, dimensions, leaders and the contents of anonymous blocks. "
        "Kept for the drawings opened from now on.");
    // Starts from the setting that core::drawingsReadWhole reports.
    chkReadWhole->setChecked(core::drawingsReadWhole());
    fileForm->addRow("", chkReadWhole);

    auto* serverPage = new QWidget;
    txtHost = new QLineEdit;
    txtHost->setPlaceholderText("host name or socket folder");
    txtPort = new QLineEdit;
    txtDatabase = new QLineEdit;
    txtUser = new QLineEdit;
    cmbServerLayer = new QComboBox;
    auto* list = new QPushButton("&List Layers");
    connect(list, &QPushButton::clicked, this, &frmAddLayer::cmdListLayers_Click);
    auto* layerRow = new QHBoxLayout;
    layerRow->addWidget(cmbServerLayer, 1);
    layerRow->addWidget(list);
    auto* serverForm = new QFormLayout(serverPage);
    serverForm->addRow("Host:", txtHost);
    serverForm->addRow("Port:", txtPort);
    serverForm->addRow("Database:", txtDatabase);
    serverForm->addRow("User:", txtUser);
    serverForm->addRow("Layer:", layerRow);
    serverForm->addRow(
        new QLabel("The password comes from the password file or the "
                   "environment, or is asked for once."));

    pages = new QStackedWidget(this);
    pages->addWidget(filePage);
    pages->addWidget(serverPage);
    // The items were added before this connection, so kindChanged(0) is called by hand to set the
    // first kind's page and enabled fields.
    connect(cmbKind, &QComboBox::currentIndexChanged, this, &frmAddLayer::kindChanged);
    kindChanged(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &frmAddLayer::cmdOK_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    auto* kindForm = new QFormLayout;
    kindForm->addRow("Kind:", cmbKind);
    layout->addLayout(kindForm);
    layout->addWidget(pages);
    layout->addWidget(buttons);
    // 480 pixels wide and as tall as the layout needs.
    resize(480, sizeHint().height());
}

void frmAddLayer::kindChanged(int kind) {
    const bool server = kKinds[kind] == Kind::Server;
    // Page 0 is the file page and page 1 the server page, in the order they were added.
    pages->setCurrentIndex(server ? 1 : 0);
    cmbDrawingKind->setEnabled(kKinds[kind] == Kind::Drawing);
    // The drawing-kind box and the read-whole box apply only to drawings, so for shapefiles and
    // images they stay visible but disabled.
    chkReadWhole->setEnabled(kKinds[kind] == Kind::Drawing);
}

core::NewLayer frmAddLayer::request() const {
    core::NewLayer layer;
    // currentIndex is -1 for an empty box, and max keeps the index at 0.
    layer.kind = kKinds[std::max(0, cmbKind->currentIndex())];
    // Text fields are trimmed; the server layer name is taken as shown.
    layer.file = txtFile->text().trimmed().toStdString();
    layer.drawingKind = cmbDrawingKind->currentData().toString().toStdString();
    layer.readWhole = chkReadWhole->isChecked();
    layer.host = txtHost->text().trimmed().toStdString();
    layer.port = txtPort->text().trimmed().toStdString();
    layer.database = txtDatabase->text().trimmed().toStdString();
    layer.user = txtUser->text().trimmed().toStdString();
    layer.layer = cmbServerLayer->currentText().toStdString();
    return layer;
}

void frmAddLayer::cmdBrowse_Click() {
    const auto file =
        ui::openFileName("Add Layer", fileFilter(request().kind), txtFile->text().toStdString());
    if (file) {
        txtFile->setText(QString::fromStdString(*file));
    }
}

void frmAddLayer::cmdListLayers_Click() {
    // Cleared first, so a failed connection leaves an empty layer list.
    cmbServerLayer->clear();
    mapcomponent::DataConnection connection;
    connection.setDatabase(QString::fromStdString(core::serverSourceName(request())));
    if (!connection.connect()) {
        const std::string reason = connection.lastError().toStdString();
        // The server's error text is appended only when there is some.
        ui::messageBox("Can not reach the server" + (reason.empty() ? "" : ": " + reason),
                       core::kProgramTitle, ui::Icon::Critical);
        return;
    }
    cmbServerLayer->addItems(connection.geoDatasetNames());
}

void frmAddLayer::cmdOK_Click() {
    std::string error;
    // An empty name means failure, and the message shows the error text from addLayer. added_ is
    // overwritten either way, so it is empty after a failed OK.
    added_ = core::addLayer(host_, request(), error);
    if (added_.empty()) {
        ui::messageBox(error, core::kProgramTitle, ui::Icon::Critical);
        return;
    }
    accept();
}

void attachAddLayer(core::frmMain& host) {
    QObject::connect(&host, &core::frmMain::actionRequested, &host, [&host](const QString& key) {
        if (key == "addlayer") {
            // Modal on the stack: exec returns when the dialog closes, and the dialog is destroyed
            // at the end of this branch.
            frmAddLayer dialog(host);
            dialog.exec();
        } else if (key == "removelayer") {
            if (host.ActiveLayerName.empty()) {
                ui::messageBox("No layer selected", core::kProgramTitle);
            } else if (!core::removeAddedLayer(host, host.ActiveLayerName)) {
                ui::messageBox("Only a layer added with Add Layer can be removed; \"" +
                                   host.ActiveLayerName + "\" belongs to the project",
                               core::kProgramTitle);
            }
        }
    });
}

}  // namespace tractview::dialogs
