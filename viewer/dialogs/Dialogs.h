// Connects the dialog windows to a main window: its toolbar actions and tools
// open them, and they work on its layers and records.
#pragma once

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

// Called once per main window, before load().
void attachDialogs(core::frmMain& host);

}  // namespace tractview::dialogs
