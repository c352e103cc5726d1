// Opens the find, query and theme-on-theme windows from a main window's toolbar and keeps
// the query window on the active layer.
#pragma once

namespace tractview::core {
class frmMain;
}

namespace tractview::dialogs {

class frmFind;
class frmQuery;

void attachQueryDialogs(core::frmMain& host);

// The "find" button: the open find window shown again (it may have hidden itself for a pan
// or zoom), else a new one on the main map.
frmFind* showFind(core::frmMain& host);
// The "query" button: the open query window, else a new one on the active layer; null when
// the new window closed at once.
frmQuery* showQuery(core::frmMain& host);

}  // namespace tractview::dialogs
