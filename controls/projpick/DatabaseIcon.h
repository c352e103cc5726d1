// The database picture of the chooser's list rows.
#pragma once

#include <QIcon>

namespace tractview::projpick {

// A drum of stacked disks, drawn at 32 x 32 for large icons and 16 x 16 for
// small ones. Needs a QGuiApplication.
QIcon databaseIcon();

}  // namespace tractview::projpick
