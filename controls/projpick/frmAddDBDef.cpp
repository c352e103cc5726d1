/*
 * Builds the modal window that collects a name, description and database path for a new
 * definition, with a browse button added to the shared field grid's path row. The buttons route to
 * browse, ok and cancel. ok refuses to close until both name and path are non-empty. After the
 * modal loop ends, the caller reads isOk to learn whether to store the texts.
 */
#include "controls/projpick/frmAddDBDef.h"

#include "controls/projpick/MessageTitle.h"
#include "platform/ui/UiService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tractview::projpick {

frmAddDBDef::frmAddDBDef(QWidget* parent)
    : QDialog(parent),
      fields_(new DefinitionFields(this)),
      cmdBrowse_(new QPushButton(QStringLiteral("..."), this)),
      cmdOk_(new QPushButton(QStringLiteral("Ok"), this)),
      cmdCancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QStringLiteral("Add Database Definition"));
    setModal(true);

    auto* explanation = new QLabel(
        QStringLiteral("Use this form to add a new database definition to the project manager. "
                       "The definition should be associated with an existing database in "
                       "Plexora format."),
        this);
    explanation->setWordWrap(true);
    // The browse button goes in the third column of the path row of the fields' grid, so it sits
    // on the same line as the path text.
    fields_->grid()->addWidget(cmdBrowse_, DefinitionFields::kPathRow, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(fields_);
    layout->addLayout(buttons);

    // As the default button, Ok is also pressed by Enter, so Enter gets the same empty-field check
    // as a click.
    cmdOk_->setDefault(true);
    connect(cmdBrowse_, &QPushButton::clicked, this, [this] { browse(); });
    connect(cmdOk_, &QPushButton::clicked, this, [this] { ok(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { cancel(); });
}

void frmAddDBDef::browse() {
    // A cancelled file dialog yields no value, and the path text is left as it was.
    if (auto chosen = ui::openFileName({}, kDatabaseFileFilter)) {
        fields_->txtPath()->setText(QString::fromStdString(*chosen));
    }
}

void frmAddDBDef::ok() {
    // If either field is empty, the message is shown and the window stays open for correction,
    // with isOk unchanged.
    if (fields_->name().empty() || fields_->path().empty()) {
        ui::messageBox("You must specify a name and path for the database definition",
                       kMessageTitle);
        return;
    }
    // isOk is set before accept, so it is already true when the modal loop returns.
    isOk_ = true;
    accept();
}

void frmAddDBDef::cancel() {
    isOk_ = false;
    reject();
}

}  // namespace tractview::projpick
