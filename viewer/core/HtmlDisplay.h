// The page display: shows an HTML page of the project in the program's page window, and
// hands web addresses (and files that are not pages) to the desktop. The program asks
// through the current display so that tests can install one that only records.
#pragma once

#include <QUrl>

class QWidget;

namespace tractview::core {

class HtmlDisplay {
  public:
    virtual ~HtmlDisplay() = default;
    // False when the page could not be shown (a file that cannot be read, an address
    // nothing on the desktop opens).
    virtual bool showPage(const QUrl& page) = 0;
};

// The installed display, else the program's own.
HtmlDisplay& htmlDisplay();
// Installs display (nullptr: the program's own again) and returns the one it replaces.
HtmlDisplay* setHtmlDisplay(HtmlDisplay* display);

// The window that owns the page window (the main window); the page window stays above it.
void setPageOwner(QWidget* owner);

}  // namespace tractview::core
