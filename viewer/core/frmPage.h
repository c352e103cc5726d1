// The program's page window: shows the HTML pages a project ships (descriptions, the
// user manual, the FAQ, tract rationales) with their pictures. A link to another local
// page is followed inside the window; any other address goes to the desktop's browser.
#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

class QTextBrowser;

namespace tractview::core {

class frmPage : public QWidget {
    Q_OBJECT

  public:
    // Opens an address that is not a local page (a web address, a mail address, a file
    // of another kind). The default hands it to the desktop.
    using ExternalOpener = std::function<bool(const QUrl&)>;

    explicit frmPage(QWidget* owner);

    // Shows the local file; false, with nothing changed, when it cannot be read.
    bool showFile(const QString& path);
    // What a click on a link does: another local page opens here (a missing one gives a
    // message naming the file), an anchor scrolls, everything else goes outside.
    void followLink(const QUrl& link);
    void setExternalOpener(ExternalOpener opener) { external_ = std::move(opener); }

    QUrl source() const;
    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
    ExternalOpener external_;
};

// Whether a local file is a page the window shows itself rather than handing it out.
bool isPageFile(const QString& path);

}  // namespace tractview::core
