// The page display: hands an HTML page or a web address to the desktop's web browser.
// The program asks through the current display so that tests can install one that only
// records.
#pragma once

#include <QUrl>

namespace tractview::core {

class HtmlDisplay {
  public:
    virtual ~HtmlDisplay() = default;
    // False when no browser took the page.
    virtual bool showPage(const QUrl& page) = 0;
};

// The installed display, else the desktop's.
HtmlDisplay& htmlDisplay();
// Installs display (nullptr: the desktop's again) and returns the one it replaces.
HtmlDisplay* setHtmlDisplay(HtmlDisplay* display);

}  // namespace tractview::core
