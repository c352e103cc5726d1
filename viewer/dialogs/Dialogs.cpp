#include "viewer/dialogs/Dialogs.h"

#include "viewer/core/frmMain.h"
#include "viewer/dialogs/QueryDialogs.h"

namespace tractview::dialogs {

void attachDialogs(core::frmMain& host) {
    (void)host;
    attachQueryDialogs(host);
}

}  // namespace tractview::dialogs
