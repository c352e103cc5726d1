/*
 * Scripts three query windows on a loaded main window and saves a PNG of each: the find window
 * after a search, the query builder with a half-built expression, and the select-by-another-layer
 * dialog followed by the map showing its result. Each window is driven through its own click
 * handlers in the order a user would press them. Five rounds of processEvents then let it settle
 * before the grab. shootQueryWindows runs them in a fixed order, and the last step leaves States
 * active with a Nevada selection on its theme.
 */
#include "bench/viewer/QueryShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>

#include "viewer/core/frmMain.h"
#include "viewer/dialogs/QueryDialogs.h"
#include "viewer/dialogs/ThemeOnThemeSelection.h"
#include "viewer/dialogs/frmFind.h"
#include "viewer/dialogs/frmQuery.h"
#include "viewer/dialogs/frmThemeOnTheme.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::bench {

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// Selects the exact match if there is one; otherwise the current row stays as it was, and callers
// still pass that row to their handler.
void pick(QListWidget& list, const QString& text) {
    const auto found = list.findItems(text, Qt::MatchExactly);
    if (!found.isEmpty()) {
        list.setCurrentItem(found.front());
    }
}

void shootFind(core::frmMain& window, const QString& out) {
    dialogs::frmFind* find = dialogs::showFind(window);
    // Selects whichever of the two layers are listed. The search for "Bingham" then runs, its
    // first result row is clicked and a pin is inserted before the grab.
    for (const char* layer : {"Deposits", "States"}) {
        if (const auto items = find->lstLayers->findItems(layer, Qt::MatchExactly);
            !items.isEmpty()) {
            items.front()->setSelected(true);
        }
    }
    find->cboSearchList->setEditText("Bingham");
    find->cmdFind_Click();
    find->grdFind_Click(0);
    find->cmdInsertPin_Click();
    find->resize(520, 560);
    settle();
    find->grab().save(out + "/find.png");
    find->close();
}

void shootQuery(core::frmMain& window, const QString& out) {
    window.ActivateLayer("Deposits");
    dialogs::frmQuery* query = dialogs::showQuery(window);
    if (query == nullptr) {
        return;
    }
    // Mimics a user picking an attribute and double-clicking it, or picking a value and clicking
    // it. Operator and connector buttons are addressed by index.
    auto attribute = [&](const QString& name) {
        pick(*query->lstAttribs, name);
        query->lstAttribs_DblClick(query->lstAttribs->currentRow());
    };
    auto value = [&](const QString& text) {
        pick(*query->dblValues, text);
        query->dblValues_Click(query->dblValues->currentRow());
    };
    attribute("STATE");
    query->cmdOperator_Click(0);
    value("Utah");
    query->cmdLogicConn_Click(0);
    attribute("DT_CONF");
    query->cmdOperator_Click(3);
    query->resize(560, 420);
    settle();
    query->grab().save(out + "/query.png");
    query->close();
}

void shootThemeOnTheme(core::frmMain& window, const QString& out) {
    const core::ThemePtr states = window.Themes.find("States");
    const auto layer = window.MapArea()->Layers().item("States");
    // Returns without a shot when the States theme or layer is missing or is not a feature layer.
    if (!states || !layer || !layer->asFeatureLayer()) {
        return;  // another region's map
    }
    // The theme's current records become the Nevada search result, and States is made active
    // before the dialog opens.
    states->curRecs = layer->asFeatureLayer()->SearchExpression("NAME = 'Nevada'");
    window.ActivateLayer("States");
    // Sets the target to Deposits, turns on distance search with 20000 typed in, grabs the dialog
    // and presses OK. The map is then refreshed and grabbed to show the result.
    dialogs::selectByOtherLayer(window, [&](dialogs::frmThemeOnTheme& dialog) {
        dialog.cmbTargetLayer->setCurrentIndex(dialog.cmbTargetLayer->findText("Deposits"));
        dialog.chkSearchByDistance->setChecked(true);
        dialog.chkSearchByDistance_Click();
        dialog.txtDistance->setText("20000");
        dialog.show();
        settle();
        dialog.grab().save(out + "/thmonthm.png");
        dialog.cmdOK_Click();
    });
    window.MapArea()->Refresh();
    settle();
    window.grab().save(out + "/thmonthm-result.png");
}

}  // namespace

void shootQueryWindows(core::frmMain& window, const QString& out) {
    shootFind(window, out);
    shootQuery(window, out);
    shootThemeOnTheme(window, out);
}

}  // namespace tractview::bench
