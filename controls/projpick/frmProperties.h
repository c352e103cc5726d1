// The window that shows and edits one database definition.
#pragma once

#include "controls/projpick/DefinitionFields.h"

#include <QDialog>

class QPushButton;

namespace tractview::projpick {

class frmProperties : public QDialog {
  public:
    explicit frmProperties(QWidget* parent = nullptr);

    DefinitionFields* fields() const { return fields_; }
    QPushButton* cmdOk() const { return cmdOk_; }
    QPushButton* cmdClose() const { return cmdClose_; }

    // Set by "Ok": the texts are to be stored. "Close" leaves it as it was.
    bool Dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }

  private:
    DefinitionFields* fields_;
    QPushButton* cmdOk_;
    QPushButton* cmdClose_;
    bool dirty_ = false;
};

}  // namespace tractview::projpick
