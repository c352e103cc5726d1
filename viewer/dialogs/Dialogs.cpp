#include "viewer/dialogs/Dialogs.h"

#include "viewer/core/frmMain.h"
#include "viewer/dialogs/TableWindows.h"

namespace tractview::dialogs {

void attachDialogs(core::frmMain& host) {
    attachTableWindows(host);
}

}  // namespace tractview::dialogs
