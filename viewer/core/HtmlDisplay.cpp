/*
 * Supplies the page display that the program asks through. This is either one page window reused
 * for every project page, or a display a test installs in its place. Readable local page files
 * open in a frmPage owned by the widget given to setPageOwner. Addresses and other files go to the
 * desktop.
 */
#include "viewer/core/HtmlDisplay.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "viewer/core/frmPage.h"

namespace tractview::core {

namespace {

// This is a weak pointer, so it becomes null when the owner is destroyed.
QPointer<QWidget> pageOwner;

// One page window, reused for every page; it goes with its owner.
class PageWindowDisplay : public HtmlDisplay {
  public:
    bool showPage(const QUrl& page) override {
        if (!page.isLocalFile() || !isPageFile(page.toLocalFile())) {
            return QDesktopServices::openUrl(page);
        }
        const QFileInfo file(page.toLocalFile());
        if (!file.isFile() || !file.isReadable()) {
            return false;
        }
        // A window made under an earlier owner is deleted and rebuilt, so the page window always
        // belongs to the current owner.
        if (!window_ || window_->parentWidget() != pageOwner) {
            delete window_;
            window_ = new frmPage(pageOwner);
        }
        if (!window_->showFile(page.toLocalFile())) {
            return false;
        }
        // A minimised window is restored first, because showing it alone would leave it minimised.
        if (window_->isMinimized()) {
            window_->showNormal();
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
        return true;
    }

  private:
    QPointer<frmPage> window_;
};

HtmlDisplay* installed = nullptr;

}  // namespace

HtmlDisplay& htmlDisplay() {
    static PageWindowDisplay pages;
    return installed ? *installed : pages;
}

HtmlDisplay* setHtmlDisplay(HtmlDisplay* display) {
    HtmlDisplay* previous = installed;
    installed = display;
    return previous;
}

void setPageOwner(QWidget* owner) {
    pageOwner = owner;
}

}  // namespace tractview::core
