/*
 * Gives one main window all of its dialogs by attaching the query dialogs, the table windows and
 * the add-layer dialog in turn.
 */
#include "viewer/dialogs/Dialogs.h"

#include "viewer/core/frmMain.h"
#include "viewer/dialogs/QueryDialogs.h"
#include "viewer/dialogs/TableWindows.h"
#include "viewer/dialogs/frmAddLayer.h"

namespace tractview::dialogs {

void attachDialogs(core::frmMain& host) {
    attachQueryDialogs(host);
    attachTableWindows(host);
    attachAddLayer(host);
}

}  // namespace tractview::dialogs
