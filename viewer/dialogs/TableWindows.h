// The main window's table and chart buttons: the active layer's table window and
// the chart of its selection.
#pragma once

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

// Opens the active layer's table window or refreshes the one it has: all records,
// or the selected ones when the layer has a selection (nothing when it is empty).
void showLayerAttributes(core::frmMain& host);

// Asks for the chart of the active layer's selection (modal).
void showSelectionChart(core::frmMain& host);

// Connects the "table" and "Chart" actions of the main window.
void attachTableWindows(core::frmMain& host);

}  // namespace tractview::dialogs
