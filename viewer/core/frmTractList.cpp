/*
 * A top-level list of the tracts a rationale search found, one row per tract with its deposit type
 * and rationale page. The caller fills it through clearRows and addRow. The Rationale button, or a
 * double-click on a row, opens the current row's page through TractRationale under the program's
 * data path. Activate hides the layer of every found tract, shows only the current row's layer,
 * redraws the main map and emits the host's layersChanged so the legend reloads.
 */
#include "viewer/core/frmTractList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/ui/WindowPlacement.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/TractRationale.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

namespace {

// The column indexes follow the order of the header labels set in the constructor.
enum Column { TractColumn, DepositTypeColumn, PageColumn };

// Switches a layer on or off in the map and in its record, which the next
// drawing pass reads.
void setLayerShown(frmMain& host, const std::string& name, bool shown) {
    // The two halves are independent: a name missing from the map or from the themes only skips
    // that half.
    if (const auto layer = host.MapArea()->Layers().item(QString::fromStdString(name))) {
        layer->setVisible(shown);
    }
    if (const ThemePtr theme = host.Themes.find(name)) {
        theme->Visible = shown;
    }
}

}  // namespace

frmTractList::frmTractList(frmMain& host, TractRationale& rationale)
    : QWidget(&host, Qt::Window),
      host_(host),
      rationale_(rationale),
      list_(new QTreeWidget(this)),
      cmdRationale_(new QPushButton("Rationale", this)),
      cmdActivate_(new QPushButton("Activate", this)),
      cmdClose_(new QPushButton("Close", this)) {
    setObjectName("frmTractList");
    setWindowTitle("Tract List");
    list_->setObjectName("ListView1");
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({"Tract", "Deposit type", "Rationale page"});
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cmdRationale_->setToolTip("Display the rationale for the current tract");
    cmdActivate_->setToolTip("Draw the tract(s) associated with this model");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRationale_);
    buttons->addWidget(cmdActivate_);
    buttons->addStretch();
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(520, 300);
    ui::ownWindow(*this, host, "TractList");

    connect(cmdRationale_, &QPushButton::clicked, this, &frmTractList::ShowSelectedRationale);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &frmTractList::ShowSelectedRationale);
    connect(cmdActivate_, &QPushButton::clicked, this, &frmTractList::ActivateSelectedTract);
    connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);
}

void frmTractList::clearRows() {
    list_->clear();
}

void frmTractList::addRow(const std::string& name, const std::string& depositType,
                          const std::string& html) {
    auto* row = new QTreeWidgetItem(list_);
    row->setText(TractColumn, QString::fromStdString(name));
    row->setText(DepositTypeColumn, QString::fromStdString(depositType));
    row->setText(PageColumn, QString::fromStdString(html));
    // As a list view does, the first row starts out selected.
    if (list_->topLevelItemCount() == 1) {
        list_->setCurrentItem(row);
    }
}

int frmTractList::rowCount() const {
    return list_->topLevelItemCount();
}

void frmTractList::ShowSelectedRationale() {
    const QTreeWidgetItem* row = list_->currentItem();
    // Nothing happens without a current row or with an empty page cell.
    if (row == nullptr || row->text(PageColumn).isEmpty()) {
        return;
    }
    // The data path and page are joined as they stand, with no separator added: page "t1.htm"
    // opens DataPath followed directly by "t1.htm".
    rationale_.showPage(programState().DataPath + row->text(PageColumn).toStdString());
}

void frmTractList::ActivateSelectedTract() {
    const QTreeWidgetItem* row = list_->currentItem();
    // The current row's tract text is looked up among the found tracts; a name that is not there
    // does nothing.
    const tract* chosen =
        row ? rationale_.FoundTracts().find(row->text(TractColumn).toStdString()) : nullptr;
    if (chosen == nullptr) {
        return;
    }
    // All found tracts are hidden first, so only the chosen one stays shown. Layers that are not
    // among the found tracts keep their visibility.
    for (const tract& found : rationale_.FoundTracts().items()) {
        setLayerShown(host_, found.LayerName, false);
    }
    setLayerShown(host_, chosen->LayerName, true);
    host_.MapArea()->Refresh();
    // The host's signal is emitted from here because the change was made on the host's map and
    // themes.
    emit host_.layersChanged();
}

}  // namespace tractview::core
