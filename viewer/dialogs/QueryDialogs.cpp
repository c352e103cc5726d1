/*
 * Connects the main window's find, query and theme-on-theme actions to their windows, with at most
 * one open find window and one open query window at a time. Each new window is marked "closed"
 * when it finishes and is deleted later. openWindow skips marked windows, so a window still
 * waiting for deletion is never reused.
 */
#include "viewer/dialogs/QueryDialogs.h"

#include <QDialog>

#include "viewer/core/frmMain.h"
#include "viewer/dialogs/ThemeOnThemeSelection.h"
#include "viewer/dialogs/frmFind.h"
#include "viewer/dialogs/frmQuery.h"

namespace tractview::dialogs {

namespace {

// A closed window lingers until it is deleted later; it no longer counts as open.
template <class Window>
Window* openWindow(core::frmMain& host) {
    // Searches all of the host's descendants of that window type.
    for (Window* window : host.findChildren<Window*>()) {
        if (!window->property("closed").toBool()) {
            return window;
        }
    }
    return nullptr;
}

// Closing drops the window, so the next opening starts afresh.
void dropOnClose(QDialog* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    // WA_DeleteOnClose only deletes the window later, so findChildren can still return it; the
    // property tells openWindow to pass over it.
    QObject::connect(window, &QDialog::finished, window,
                     [window] { window->setProperty("closed", true); });
}

// The active layer as the legend shows it: the query window's caption keeps the mark.
std::string markedActiveLayer(core::frmMain& host) {
    const core::ThemePtr theme =
        host.ActiveLayerName.empty() ? nullptr : host.Themes.find(host.ActiveLayerName);
    return theme ? core::MarkedName(*theme) : host.ActiveLayerName;
}

}  // namespace

void attachQueryDialogs(core::frmMain& host) {
    QObject::connect(&host, &core::frmMain::actionRequested, &host, [&host](const QString& key) {
        if (key == "find") {
            showFind(host);
        } else if (key == "query") {
            showQuery(host);
        } else if (key == "thmonthm") {
            selectByOtherLayer(host);
        }
    });
    QObject::connect(&host, &core::frmMain::activeLayerChanged, &host, [&host](const QString&) {
        // Only an already open query window follows the active layer; this never creates one.
        if (auto* query = openWindow<frmQuery>(host)) {
            query->setActiveLayer(markedActiveLayer(host));
        }
    });
}

frmFind* showFind(core::frmMain& host) {
    auto* find = openWindow<frmFind>(host);
    if (find == nullptr) {
        find = new frmFind(&host);
        dropOnClose(find);
        find->xMap = host.MapArea();
        find->load();
    }
    find->show();
    find->raise();
    return find;
}

frmQuery* showQuery(core::frmMain& host) {
    if (auto* open = openWindow<frmQuery>(host)) {
        open->raise();
        return open;
    }
    auto* query = new frmQuery(host);
    dropOnClose(query);
    query->activeLayer = markedActiveLayer(host);
    // After a failed load the window is neither shown nor returned.
    if (!query->load()) {
        return nullptr;
    }
    query->show();
    return query;
}

}  // namespace tractview::dialogs
