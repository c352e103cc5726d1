/*
 * Lets the user choose which numeric fields of a record set to chart as groups, which field labels
 * the records, and a title. setRecordset fills the field list and the label combo. The arrow
 * buttons copy names into or remove them from the groups list, and Delete and Ok follow whether
 * that list has entries. accept() builds a ChartTable with buildChartTable, rewinds the record set
 * and hands the table to showChart, which by default runs a modal frmChart. The properties dialog
 * itself stays open.
 */
#include "viewer/dialogs/frmChartProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "viewer/dialogs/frmChart.h"
#include "viewer/mapcomponent/FeatureStore.h"

namespace tractview::dialogs {

frmChartProperties::frmChartProperties(QWidget* parent)
    : QDialog(parent),
      txtTitle_(new QLineEdit(this)),
      lstFields_(new QListWidget(this)),
      lstGroups_(new QListWidget(this)),
      cboLabelField_(new QComboBox(this)),
      cmdAdd_(new QPushButton(">", this)),
      cmdDelete_(new QPushButton("<", this)),
      cmdOk_(new QPushButton("Ok", this)) {
    setWindowTitle("Chart Properties");
    cboLabelField_->setPlaceholderText("Select a Field...");
    auto* cmdCancel = new QPushButton("Cancel", this);
    // Add waits for a click on a field, Delete for a click on a group, and Ok for the first group.
    cmdAdd_->setEnabled(false);
    cmdDelete_->setEnabled(false);
    cmdOk_->setEnabled(false);
    cmdOk_->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Title:", this), 0, 0);
    grid->addWidget(txtTitle_, 0, 1, 1, 3);
    grid->addWidget(new QLabel("Fields:", this), 1, 0);
    grid->addWidget(new QLabel("Groups:", this), 1, 2);
    grid->addWidget(lstFields_, 2, 0, 1, 1);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(cmdAdd_);
    moves->addWidget(cmdDelete_);
    moves->addStretch();
    grid->addLayout(moves, 2, 1);
    grid->addWidget(lstGroups_, 2, 2, 1, 2);
    grid->addWidget(new QLabel("Label Series Using:", this), 3, 0);
    grid->addWidget(cboLabelField_, 3, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0, 1, 4);

    connect(lstFields_, &QListWidget::itemClicked, this,
            [this] { cmdAdd_->setEnabled(lstFields_->currentItem() != nullptr); });
    connect(lstGroups_, &QListWidget::itemClicked, this,
            [this] { cmdDelete_->setEnabled(lstGroups_->currentItem() != nullptr); });
    connect(cmdAdd_, &QPushButton::clicked, this, &frmChartProperties::addGroup);
    connect(cmdDelete_, &QPushButton::clicked, this, &frmChartProperties::deleteGroup);
    connect(cmdOk_, &QPushButton::clicked, this, &frmChartProperties::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default chart is a modal child on the stack, destroyed when exec() returns.
    showChart = [this](const ChartTable& table) {
        frmChart chart(this);
        chart.setTable(table);
        chart.exec();
    };
}

void frmChartProperties::setRecordset(mapcomponent::RecordSetPtr records) {
    records_ = std::move(records);
    lstFields_->clear();
    cboLabelField_->clear();
    // One row per record plus the header row, so a missing record set still gives 1.
    rows_ = (records_ ? records_->count() : 0) + 1;
    if (!records_) {
        return;
    }
    for (int i = 0; i < records_->fieldCount(); ++i) {
        const auto field = records_->Fields(i);
        if (!field) {
            continue;
        }
        // Only numeric fields can serve as groups, since each group becomes a series of values.
        if (field->Type() == mapcomponent::DoubleField ||
            field->Type() == mapcomponent::IntegerField) {
            lstFields_->addItem(field->Name());
        }
        // The label combo offers every field except "Shape", in any letter case.
        if (field->Name().compare(QLatin1String("Shape"), Qt::CaseInsensitive) != 0) {
            cboLabelField_->addItem(field->Name());
        }
    }
    cboLabelField_->setCurrentIndex(cboLabelField_->count() > 0 ? 0 : -1);
}

void frmChartProperties::addGroup() {
    // A field can be added again even when it is already a group.
    if (const QListWidgetItem* item = lstFields_->currentItem()) {
        lstGroups_->addItem(item->text());
    }
    enableGroupButtons();
}

void frmChartProperties::deleteGroup() {
    // With no current row, takeItem returns null and the delete does nothing.
    delete lstGroups_->takeItem(lstGroups_->currentRow());
    enableGroupButtons();
}

// Delete and Ok track the groups count. Add keeps its state from the last field click.
void frmChartProperties::enableGroupButtons() {
    const bool any = lstGroups_->count() > 0;
    cmdDelete_->setEnabled(any);
    cmdOk_->setEnabled(any);
}

void frmChartProperties::accept() {
    if (!records_ || lstGroups_->count() == 0) {
        return;
    }
    // The default title is written back into the box, so it is also what the user sees next time.
    if (txtTitle_->text().isEmpty()) {
        txtTitle_->setText("Chart of Selected Records:");
    }
    QStringList groups;
    for (int i = 0; i < lstGroups_->count(); ++i) {
        groups << lstGroups_->item(i)->text();
    }
    const ChartTable table =
        buildChartTable(*records_, txtTitle_->text(), groups, cboLabelField_->currentText());
    // Rewinds the record set after buildChartTable has read it, then shows the chart.
    records_->moveFirst();
    showChart(table);
}

}  // namespace tractview::dialogs
