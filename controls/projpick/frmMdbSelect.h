// The window that hosts the project chooser while the viewer starts.
#pragma once

#include "controls/projpick/QartoSelectProj.h"

#include <QDialog>

#include <string>

namespace tractview::projpick {

class frmMdbSelect : public QDialog {
  public:
    explicit frmMdbSelect(QWidget* parent = nullptr,
                          profile::FileOps& ops = profile::FileOps::system());

    QartoSelectProj* control() const { return control_; }

  private:
    QartoSelectProj* control_;
};

// Shows the chooser for the project file `iniFile` modally, centred on the
// screen, and answers the chosen database path as stored: empty when the
// window was closed or cancelled without a choice.
std::string selectProjectDatabase(const std::string& iniFile, QWidget* parent = nullptr);

}  // namespace tractview::projpick
