/*
 * Handles the main window's "table" and "Chart" actions for the active layer. showLayerAttributes
 * fills a frmTable with the layer's data source, record set and title, reusing the window stored
 * on the theme and storing it back. showSelectionChart opens a modal chart dialog on the current
 * selection.
 */
#include "viewer/dialogs/TableWindows.h"

#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/frmChartProperties.h"
#include "viewer/dialogs/frmTable.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::dialogs {

void showLayerAttributes(core::frmMain& host) {
    const core::ThemePtr theme = host.Themes.find(host.ActiveLayerName);
    if (!theme) {
        return;
    }
    // An empty selection opens nothing and only refreshes the buttons.
    if (theme->curRecs && theme->curRecs->isEmpty()) {
        host.RefreshButtons();
        return;
    }
    const mapcomponent::LayerPtr layer =
        host.MapArea()->Layers().item(QString::fromStdString(theme->Name));
    // A layer without a file must be a feature layer here, so the record-set choice below never
    // reads through a null layer.
    if (!theme->HasFile && (!layer || !layer->asFeatureLayer())) {
        return;
    }
    // Reuses the theme's window when it holds a frmTable; otherwise creates one owned by the host.
    auto* table = qobject_cast<frmTable*>(theme->Table.data());
    if (!table) {
        table = new frmTable(&host);
    }
    table->AccessDb = core::dataPathFromProgramDir(core::programState().ProjectDbName);
    table->DBaseDir = theme->Database;
    table->DBaseFile = theme->GeodatasetNm;
    table->conn = "Access";
    table->ActiveLayerNm = theme->Name;
    table->Map = host.MapArea();
    table->idFieldNm = theme->idFieldNm;
    table->RecType = 2;
    table->Excl = 0;
    // A layer without a dBase table (a drawing, a server layer) shows its record set.
    table->Records = theme->HasFile   ? nullptr
                     : theme->curRecs ? theme->curRecs
                                      : layer->asFeatureLayer()->Records();
    if (!theme->curRecs) {
        // Without a selection the source is the whole dataset; with one, it is the host's
        // selection SQL, and the title shows the selection count.
        table->RecSrc = theme->GeodatasetNm;
        table->Update();
        table->setWindowTitle(QString::fromStdString("Attributes of " + theme->Name + " (All)"));
    } else {
        table->RecSrc = host.BuildSelectionSql();
        table->Update();
        table->setWindowTitle(QString::fromStdString(
            "Attributes of " + theme->Name +
            " (Reselection: " + std::to_string(theme->curRecs->count()) + ")"));
    }
    // Stored back on the theme, so the next call refreshes this window instead of opening another.
    theme->Table = table;
    table->show();
    table->raise();
    host.RefreshButtons();
}

void showSelectionChart(core::frmMain& host) {
    const core::ThemePtr theme = host.Themes.find(host.ActiveLayerName);
    if (!theme || !theme->curRecs) {
        return;
    }
    // Shown modally on the stack, so the dialog is destroyed once exec returns.
    frmChartProperties properties(&host);
    properties.setRecordset(theme->curRecs);
    properties.exec();
}

void attachTableWindows(core::frmMain& host) {
    QObject::connect(&host, &core::frmMain::actionRequested, &host, [&host](const QString& key) {
        if (key == "table") {
            showLayerAttributes(host);
        } else if (key == "Chart") {
            showSelectionChart(host);
        }
    });
}

}  // namespace tractview::dialogs
