/*
 * Builds the modal table window around a DataGridModel on the file that databaseName and
 * recordSource name. Load sets the caption and does the first read, and Refresh reads again. Sort
 * and Filter only beep and refuse. The Delete key in the grid removes the current row through the
 * model, which asks first. Read failures go through reportGridError.
 */
#include "controls/fieldpeek/frmDataGrid.h"

#include "controls/fieldpeek/Messages.h"
#include "controls/fieldpeek/TablePath.h"
#include "platform/dbase/DbaseError.h"
#include "platform/ui/UiService.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tractview::fieldpeek {

namespace {

// Longer record sources are taken for queries and not shown as the caption.
constexpr qsizetype kLongestCaption = 50;

}  // namespace

frmDataGrid::frmDataGrid(std::string databaseName, std::string recordSource, QWidget* parent,
                         profile::FileOps& ops)
    : QDialog(parent),
      recordSource_(std::move(recordSource)),
      data1_(new DataGridModel(dbaseTablePath(databaseName, recordSource_), ops, this)),
      grid_(new QTableView(this)),
      picButtons_(new QWidget(this)),
      cmdRefresh_(new QPushButton(QStringLiteral("&Refresh"), picButtons_)),
      cmdSort_(new QPushButton(QStringLiteral("&Sort"), picButtons_)),
      cmdFilter_(new QPushButton(QStringLiteral("&Filter"), picButtons_)),
      cmdClose_(new QPushButton(QStringLiteral("&Close"), picButtons_)) {
    grid_->setModel(data1_);
    // One line per record, as a table grid shows it; long texts are elided.
    grid_->setWordWrap(false);
    // Lets eventFilter see the grid's key presses before the view does.
    grid_->installEventFilter(this);

    auto* strip = new QHBoxLayout(picButtons_);
    strip->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {cmdRefresh_, cmdSort_, cmdFilter_, cmdClose_}) {
        // Without this, pressing Enter in the dialog could click one of these buttons as its
        // default.
        button->setAutoDefault(false);
        strip->addWidget(button);
    }
    strip->addStretch();

    // The grid takes whatever height the button strip leaves.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addWidget(picButtons_);
    resize(640, 420);

    connect(cmdRefresh_, &QPushButton::clicked, this, &frmDataGrid::refresh);
    connect(cmdSort_, &QPushButton::clicked, this,
            [this] { refuse("You Cannot Sort a Table Recordset!"); });
    connect(cmdFilter_, &QPushButton::clicked, this,
            [this] { refuse("You Cannot Filter a Table Recordset!"); });
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmDataGrid::Load() {
    const QString source = QString::fromStdString(recordSource_);
    // "deposits" is shown as is; a record source longer than 50 characters is captioned "SQL
    // Statement".
    setWindowTitle(source.size() <= kLongestCaption ? source : QStringLiteral("SQL Statement"));
    try {
        data1_->requery();
        return true;
    } catch (const dbase::DbaseError& error) {
        reportGridError(error.what());
        // Rejecting marks the dialog as closed without success; a false return tells the caller
        // not to run it.
        reject();
        return false;
    }
}

void frmDataGrid::refresh() {
    try {
        data1_->requery();
    } catch (const dbase::DbaseError& error) {
        // The model reads the file before resetting, so a failed refresh keeps the rows already
        // shown.
        reportGridError(error.what());
    }
}

void frmDataGrid::refuse(const char* message) {
    QApplication::beep();
    ui::messageBox(message, kMessageTitle, ui::Icon::Exclamation);
}

void frmDataGrid::DeleteCurrentRow() {
    // With no current cell the row is -1, which deleteRow turns down without asking.
    data1_->deleteRow(grid_->currentIndex().row());
}

bool frmDataGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteCurrentRow();
        // Returning true consumes Delete so the view does not handle it too; other events pass on.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tractview::fieldpeek
