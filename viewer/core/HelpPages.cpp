/*
 * Shows HTML help and description pages in the external page display and raises the browser window
 * that shows them. It also opens the About box. Page paths are the program's DataPath followed by
 * a relative page name. A missing file gets a message box instead of a page.
 */
#include "viewer/core/HelpPages.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTreeWidget>
#include <QWidget>
#include <filesystem>

#include "platform/sys/FileSystemPath.h"
#include "platform/ui/UiService.h"
#include "viewer/core/HtmlDisplay.h"
#include "viewer/core/MapTree.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmAbout.h"
#include "viewer/core/frmMain.h"

namespace tractview::core {

namespace {

bool fileExists(const std::string& storedPath) {
    std::error_code ec;
    // The error_code overload makes an unreadable path count as missing instead of throwing.
    return std::filesystem::is_regular_file(sys::toFileSystemPath(storedPath), ec);
}

// The first 255 characters of a title, as a 256-character buffer holds them.
QString titleOf(const QWidget& window) {
    return window.windowTitle().left(255);
}

// The page the description button shows now; empty when there is none. With nothing
// to describe the button is disabled.
std::string descriptionPage(frmMain& main) {
    // Tab 1 shows the data tree: the description comes from the selected node's key, held in
    // UserRole. Otherwise it comes from the active layer's theme.
    if (main.currentTab() == 1) {
        const QTreeWidgetItem* node = main.tvwData()->currentItem();
        if (!node) {
            // The button is disabled only when nothing is selected. A selection whose page is
            // empty leaves the button as it is.
            main.button("html")->setEnabled(false);
            return {};
        }
        const std::string key = node->data(0, Qt::UserRole).toString().toStdString();
        return main.mapTree() ? main.mapTree()->htmlOfNode(key) : std::string();
    }
    const ThemePtr active =
        main.ActiveLayerName.empty() ? nullptr : main.Themes.find(main.ActiveLayerName);
    if (!active) {
        main.button("html")->setEnabled(false);
        return {};
    }
    return active->Html;
}

}  // namespace

bool ShowHtmlPage(const std::string& page) {
    const QString file =
        QFileInfo(QString::fromStdString(sys::toFileSystemPath(page))).absoluteFilePath();
    if (!htmlDisplay().showPage(QUrl::fromLocalFile(file))) {
        return false;
    }
    // Two browser titles are tried in turn. Showing the page counts as success even if neither
    // window is found.
    BringWindowToFront("Netscape");
    BringWindowToFront("Internet Explorer");
    return true;
}

void ShowPageOrSay(const std::string& page) {
    if (!ShowHtmlPage(page)) {
        ui::messageBox("The page " + page + " cannot be shown.", kProgramTitle,
                       ui::Icon::Information);
    }
}

bool BringWindowToFront(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Only the first visible top-level window whose title contains the text, matched
        // case-sensitively, is raised. A minimized one is restored first.
        if (window->isVisible() && titleOf(*window).contains(text, Qt::CaseSensitive)) {
            if (window->isMinimized()) {
                window->showNormal();
            }
            window->raise();
            window->activateWindow();
            return true;
        }
    }
    return false;
}

void ShowDescription(frmMain& main) {
    const std::string page = descriptionPage(main);
    if (page.empty()) {
        return;
    }
    const std::string path = programState().DataPath + page;
    if (!fileExists(path)) {
        // The message names the file-system form of the path that was checked.
        ui::messageBox(sys::toFileSystemPath(path) + " not available.", "Description");
        return;
    }
    ShowPageOrSay(path);
}

void ShowHelpPage(int resource) {
    const std::string relative = LoadResString(resource);
    const std::string path = programState().DataPath + relative;
    if (fileExists(path)) {
        ShowPageOrSay(path);
        return;
    }
    // The message names the FAQ only for res::Faq. Every other resource is called the User Manual.
    const char* what = resource == res::Faq ? "The FAQ (" : "The User Manual (";
    ui::messageBox(what + relative + ") does not exist", kProgramTitle);
}

void ShowAbout(frmMain& main) {
    // exec shows the About box modally and returns when it is closed.
    frmAbout about(&main);
    about.exec();
}

}  // namespace tractview::core
