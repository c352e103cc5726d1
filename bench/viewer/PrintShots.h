// Screenshots of the map furniture and the rationale windows on the sample project:
// the main window with its scale bar, the tract list, the tract search progress
// window and the project chooser window.
#pragma once

#include <QString>

namespace tractview::core {
class frmMain;
}

namespace tractview::bench {

// `window` is loaded and shown; the pictures go to folder `out`.
void grabPrintWindows(core::frmMain& window, const QString& out);

}  // namespace tractview::bench
