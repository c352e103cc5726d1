#include "viewer/dialogs/Dialogs.h"

#include "viewer/core/frmMain.h"

namespace tractview::dialogs {

void attachDialogs(core::frmMain& host) {
    (void)host;
}

}  // namespace tractview::dialogs
