/*
 * Builds the modal window that shows one definition's fields with Ok and Close buttons. Ok marks
 * the window dirty before accepting, so the caller knows to store the edited texts. Close rejects
 * and leaves the dirty flag as it was.
 */
#include "controls/projpick/frmProperties.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tractview::projpick {

frmProperties::frmProperties(QWidget* parent)
    : QDialog(parent),
      fields_(new DefinitionFields(this)),
      cmdOk_(new QPushButton(QStringLiteral("Ok"), this)),
      cmdClose_(new QPushButton(QStringLiteral("Close"), this)) {
    setModal(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk_);
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fields_);
    layout->addLayout(buttons);

    cmdOk_->setDefault(true);
    connect(cmdOk_, &QPushButton::clicked, this, [this] {
        dirty_ = true;
        accept();
    });
    connect(cmdClose_, &QPushButton::clicked, this, [this] { reject(); });
}

}  // namespace tractview::projpick
