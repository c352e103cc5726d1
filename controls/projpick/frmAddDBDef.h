// The window that asks for a new database definition.
#pragma once

#include "controls/projpick/DefinitionFields.h"

#include <QDialog>

class QPushButton;

namespace tractview::projpick {

// Offered by the "..." button: our project databases and the Access files
// that older project files name.
inline constexpr const char* kDatabaseFileFilter =
    "Plexora Database (*.db;*.sqlite;*.mdb)|*.db;*.sqlite;*.mdb|"
    "Plexora Access Database (*.mdb)|*.mdb";

class frmAddDBDef : public QDialog {
  public:
    explicit frmAddDBDef(QWidget* parent = nullptr);

    DefinitionFields* fields() const { return fields_; }
    QPushButton* cmdBrowse() const { return cmdBrowse_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }

    // Set by "Ok" once name and path are given, cleared by "Cancel".
    bool isOk() const { return isOk_; }

  private:
    void browse();
    void ok();
    void cancel();

    DefinitionFields* fields_;
    QPushButton* cmdBrowse_;
    QPushButton* cmdOk_;
    QPushButton* cmdCancel_;
    bool isOk_ = false;
};

}  // namespace tractview::projpick
