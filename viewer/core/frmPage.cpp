/*
 * Shows local HTML and text pages in a QTextBrowser window and handles link clicks itself: anchors
 * within the current page scroll, other readable local pages load in place, and web addresses and
 * local files of other kinds go to the external opener. After each load the window title becomes
 * the page's document title, or the file name when the page has none. The opener can be swapped
 * with setExternalOpener, so link handling can run without the desktop.
 */
#include "viewer/core/frmPage.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cmath>

#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/core/Resources.h"

namespace tractview::core {

// The extension is compared in lower case, so "Notes.HTM" counts as a page, while "map.pdf" or a
// name without an extension does not.
bool isPageFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "htm" || suffix == "html" || suffix == "txt";
}

frmPage::frmPage(QWidget* owner)
    : QWidget(owner, Qt::Window),
      browser_(new QTextBrowser(this)),
      external_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName("frmPage");
    browser_->setObjectName("pageBrowser");
    // Links are ours to follow: the browser alone would also try web addresses itself.
    browser_->setOpenLinks(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    // A 9000 by 8000 twip starting size, converted to pixels and rounded.
    resize(int(std::lround(ui::twipsToPixelsX(9000))), int(std::lround(ui::twipsToPixelsY(8000))));
    connect(browser_, &QTextBrowser::anchorClicked, this, &frmPage::followLink);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle().trimmed();
        setWindowTitle(title.isEmpty() ? QFileInfo(browser_->source().toLocalFile()).fileName()
                                       : title);
    });
    // Only a window with an owner gets the shared placement handling; without one it keeps the
    // size set above.
    if (owner) {
        ui::ownWindow(*this, *owner, "Page");
    }
}

bool frmPage::showFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        return false;
    }
    browser_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    return true;
}

void frmPage::followLink(const QUrl& link) {
    // Relative links are resolved against the current page: "b.html" clicked on ".../docs/a.html"
    // becomes ".../docs/b.html".
    const QUrl target = browser_->source().resolved(link);
    if (!target.isLocalFile()) {
        external_(target);
        return;
    }
    const QString path = target.toLocalFile();
    // Ignoring the fragment on both sides means a link such as "#part2", or "a.html#part2" clicked
    // while on a.html, only scrolls and does not reload the page.
    if (target.adjusted(QUrl::RemoveFragment) ==
        browser_->source().adjusted(QUrl::RemoveFragment)) {
        browser_->scrollToAnchor(target.fragment());
        return;
    }
    // Existence is checked before the kind of file, so a missing local file of any kind, a PDF
    // included, gets this message rather than going to the opener.
    if (!QFileInfo(path).isFile()) {
        ui::messageBox(path.toStdString() + " cannot be shown: the file does not exist.",
                       kProgramTitle, ui::Icon::Information);
        return;
    }
    if (!isPageFile(path)) {
        external_(target);
        return;
    }
    browser_->setSource(target);
}

QUrl frmPage::source() const {
    return browser_->source();
}

}  // namespace tractview::core
