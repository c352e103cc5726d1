// Pages shown in the page window: layer, map and view descriptions, the user manual and
// the FAQ; and the About window.
#pragma once

#include <QString>
#include <string>

namespace tractview::core {

class frmMain;

// Shows the page (a stored path) in the page window and brings a browser window to the
// front. False when the page could not be shown.
bool ShowHtmlPage(const std::string& page);

// Shows the page, or tells the user that the page (naming its file) cannot be shown.
void ShowPageOrSay(const std::string& page);

// Raises the first top-level window, in stacking order, whose title (its first 255
// characters) contains text, case-sensitive. Only the program's own windows can be seen
// and raised on every desktop, so another program's window is not found.
bool BringWindowToFront(const QString& text);

// The "Description" button: the page of the selected map or view on the tree page, or of
// the active layer on the legend page.
void ShowDescription(frmMain& main);

// The Help menu's user manual and FAQ: the page of the numbered string resource under the
// data folder, or a message naming it.
void ShowHelpPage(int resource);

// The About window, modal over the main window.
void ShowAbout(frmMain& main);

}  // namespace tractview::core
