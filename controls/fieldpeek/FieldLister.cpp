/*
 * Builds the field lister: a list of the field names of the table that dataPath_ and dbaseFile_
 * name, a label showing that location, and Select, Cancel and View Table buttons. LoadFields and
 * EnumDbfFields both go through readFieldNames, which opens the table again on every call and
 * shows a message box when it fails. Select and Cancel set selectedField_ and hide the top-level
 * window rather than closing it, so a host reads SelectedField afterwards. View Table opens the
 * editable grid through runDialog_.
 */
#include "controls/fieldpeek/FieldLister.h"

#include "controls/fieldpeek/Messages.h"
#include "controls/fieldpeek/TablePath.h"
#include "controls/fieldpeek/frmDataGrid.h"
#include "platform/dbase/DbaseError.h"
#include "platform/dbase/DbaseTable.h"
#include "platform/ui/UiService.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tractview::fieldpeek {

FieldLister::FieldLister(QWidget* parent)
    : QWidget(parent),
      lstFields_(new QListWidget(this)),
      lblDb_(new QLabel(this)),
      cmdSelect_(new QPushButton(QStringLiteral("Select"), this)),
      cmdCancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      cmdViewTable_(new QPushButton(QStringLiteral("View Table"), this)),
      runDialog_([](QDialog& dialog) { dialog.exec(); }) {
    auto* frame = new QGroupBox(QStringLiteral("Field List"), this);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(lstFields_);

    auto* database = new QHBoxLayout;
    database->addWidget(new QLabel(QStringLiteral("Database:"), this));
    database->addWidget(lblDb_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSelect_);
    buttons->addWidget(cmdCancel_);
    buttons->addWidget(cmdViewTable_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame, 1);
    layout->addLayout(database);
    layout->addLayout(buttons);

    connect(cmdSelect_, &QPushButton::clicked, this, &FieldLister::select);
    // A double-click on a field acts like Select.
    connect(lstFields_, &QListWidget::itemDoubleClicked, this, &FieldLister::select);
    connect(cmdCancel_, &QPushButton::clicked, this, &FieldLister::cancel);
    connect(cmdViewTable_, &QPushButton::clicked, this, &FieldLister::viewTable);
}

void FieldLister::setDataPath(std::string path) {
    dataPath_ = std::move(path);
    // Emitted on every call, even when the value is unchanged.
    emit PropertyChanged(QStringLiteral("DataPath"));
}

void FieldLister::setDbaseFile(std::string file) {
    dbaseFile_ = std::move(file);
    emit PropertyChanged(QStringLiteral("DbaseFile"));
}

std::optional<std::vector<std::string>> FieldLister::readFieldNames() const {
    try {
        // dbaseTablePath adds the separator and ".dbf" when they are missing.
        const dbase::DbaseTable table(dbaseTablePath(dataPath_, dbaseFile_));
        std::vector<std::string> names;
        for (const dbase::DbaseField& field : table.fields()) {
            names.push_back(field.name);
        }
        return names;
    } catch (const dbase::DbaseError& error) {
        ui::messageBox(std::string("Unable to access the table: ") + error.what(), kMessageTitle,
                       ui::Icon::Critical);
        return std::nullopt;
    }
}

void FieldLister::LoadFields() {
    if (const auto names = readFieldNames()) {
        // The list is not cleared first, so a second call lists every field twice.
        for (const std::string& name : *names) {
            lstFields_->addItem(QString::fromStdString(name));
        }
    }
}

std::optional<std::vector<std::string>> FieldLister::EnumDbfFields() {
    auto names = readFieldNames();
    if (names) {
        // The empty element makes the last index equal the field count: fields A and B give {"A",
        // "B", ""}.
        names->emplace_back();
    }
    return names;
}

void FieldLister::showEvent(QShowEvent* event) {
    // Joined with a backslash as stored, without the separator check or ".dbf" that dbaseTablePath
    // adds.
    lblDb_->setText(QString::fromStdString(dataPath_ + "\\" + dbaseFile_));
    QWidget::showEvent(event);
}

void FieldLister::select() {
    const QListWidgetItem* item = lstFields_->currentItem();
    // A current item that is not also selected counts as no choice and leaves the field empty.
    selectedField_ = item != nullptr && item->isSelected() ? item->text().toStdString() : "";
    window()->hide();
}

void FieldLister::cancel() {
    selectedField_.clear();
    window()->hide();
}

void FieldLister::viewTable() {
    // The grid lives on the stack for this call only. When Load fails it has already reported why,
    // so nothing is run.
    frmDataGrid grid(dataPath_, dbaseFile_, window());
    if (grid.Load()) {
        runDialog_(grid);
    }
}

}  // namespace tractview::fieldpeek
