/*
 * Builds a two-column grid of labels and line edits for a definition's name, description and
 * database file, and converts their text between QString and std::string. The row order puts the
 * path box at row 2, which kPathRow names for windows that add a button beside it.
 */
#include "controls/projpick/DefinitionFields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tractview::projpick {

DefinitionFields::DefinitionFields(QWidget* parent)
    : QWidget(parent),
      grid_(new QGridLayout(this)),
      txtName_(new QLineEdit(this)),
      txtDescription_(new QLineEdit(this)),
      txtPath_(new QLineEdit(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    // Rows are laid out in this order, so moving an entry changes which row kPathRow must name.
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"Definition Name:", txtName_},
        {"Description:", txtDescription_},
        {"Database file:", txtPath_},
    };
    int row = 0;
    for (const auto& [label, box] : rows) {
        grid_->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid_->addWidget(box, row, 1);
        ++row;
    }
    // Object names identify the boxes for findChild lookups.
    txtName_->setObjectName(QStringLiteral("txtName"));
    txtDescription_->setObjectName(QStringLiteral("txtDescription"));
    txtPath_->setObjectName(QStringLiteral("txtPath"));
}

std::string DefinitionFields::name() const {
    return txtName_->text().toStdString();
}

std::string DefinitionFields::description() const {
    return txtDescription_->text().toStdString();
}

std::string DefinitionFields::path() const {
    return txtPath_->text().toStdString();
}

void DefinitionFields::setTexts(const std::string& name, const std::string& description,
                                const std::string& path) {
    txtName_->setText(QString::fromStdString(name));
    txtDescription_->setText(QString::fromStdString(description));
    txtPath_->setText(QString::fromStdString(path));
}

}  // namespace tractview::projpick
