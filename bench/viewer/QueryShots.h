// Screenshots of the find, query and theme-on-theme windows on a loaded main window.
#pragma once

#include <QString>

namespace tractview::core {
class frmMain;
}

namespace tractview::bench {

// Writes find.png, query.png, thmonthm.png and thmonthm-result.png into out.
void shootQueryWindows(core::frmMain& window, const QString& out);

}  // namespace tractview::bench
