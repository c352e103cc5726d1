// The main window's side of selecting one layer's features with another layer's
// selection: asks for the target layer, runs the search and makes the result the target
// layer's selection, activating that layer.
#pragma once

#include <functional>

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

class frmThemeOnTheme;

// Shows the dialog and returns when it has closed; tests answer it instead.
using ShowModal = std::function<void(frmThemeOnTheme&)>;
void execDialog(frmThemeOnTheme& dialog);

void selectByOtherLayer(core::frmMain& host, const ShowModal& showModal = execDialog);

}  // namespace tractview::dialogs
