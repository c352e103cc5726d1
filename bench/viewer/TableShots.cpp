/*
 * Drives the sample's main window to open the deposits table, select the deposits inside one
 * tract, and build a chart of the tracts layer. Each window is written as a PNG under
 * OUTDIR/table. Every step depends on the window state the previous step left: the active layer,
 * the theme's table window and the chart table captured from the properties dialog.
 */
#include "bench/viewer/TableShots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <iostream>

#include "viewer/core/frmMain.h"
#include "viewer/dialogs/frmChart.h"
#include "viewer/dialogs/frmChartProperties.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/SpatialSearch.h"

namespace tractview::bench {

namespace {

// Five rounds of event processing let queued layout and paint events run before a window is
// grabbed.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

void save(QWidget& widget, const QString& file) {
    settle();
    // A failed write is only reported, so the remaining shots are still taken.
    if (!widget.grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << '\n';
    }
}

// Null when the map has no layer by that name; otherwise the result of asFeatureLayer.
mapcomponent::FeatureLayer* featureLayer(core::frmMain& window, const char* name) {
    const auto layer = window.MapArea()->Layers().item(name);
    return layer ? layer->asFeatureLayer() : nullptr;
}

}  // namespace

void grabTableWindows(core::frmMain& window, const QString& outDir) {
    const QString out = outDir + "/table";
    QDir().mkpath(out);
    auto* deposits = featureLayer(window, "Deposits");
    auto* tracts = featureLayer(window, "Porphyry copper tracts");
    if (!deposits || !tracts) {
        std::cerr << "the sample's deposit and tract layers are missing\n";
        return;
    }

    window.ActivateLayer("Deposits");
    // The table command acts on the active layer, which is why Deposits is activated first.
    window.toolbarClick("table");
    const core::ThemePtr theme = window.Themes.item("Deposits");
    if (!theme->Table) {
        std::cerr << "no table window opened\n";
        return;
    }
    theme->Table->resize(900, 420);
    save(*theme->Table, out + "/table_all.png");

    // The deposits inside the tract with the most of them.
    const auto tract = tracts->SearchExpression("TRACT = 'PCU-07'");
    // Replaces the theme's current records with the deposits whose shapes intersect the tract;
    // ShowLyrAttribs then shows them in the open table.
    theme->curRecs = deposits->SearchShape(*tract, mapcomponent::AreaIntersect, QString());
    window.ShowLyrAttribs();
    window.MapArea()->setExtent(tract->shape().Extent());
    save(*theme->Table, out + "/table_selection.png");
    save(window, out + "/main_selection.png");

    // The chart of the porphyry copper tracts' deposit counts.
    window.ActivateLayer("Porphyry copper tracts");
    dialogs::frmChartProperties properties(&window);
    properties.setRecordset(tracts->Records());
    properties.txtTitle()->setText("Deposits per porphyry copper tract");
    // Picks the last field in the list as the one to chart.
    properties.lstFields()->setCurrentRow(properties.lstFields()->count() - 1);
    properties.addGroup();
    properties.cboLabelField()->setCurrentText("TRACT");
    dialogs::ChartTable table;
    // The table the properties dialog hands over is kept in `table`, which the chart window below
    // draws.
    properties.showChart = [&table](const dialogs::ChartTable& shown) { table = shown; };
    properties.show();
    save(properties, out + "/chart_properties.png");
    properties.accept();
    properties.hide();

    dialogs::frmChart chart(&window);
    chart.setTable(table);
    chart.resize(900, 560);
    chart.show();
    const std::pair<int, const char*> kinds[] = {{dialogs::frmChart::kBar2D, "chart_2d"},
                                                 {dialogs::frmChart::kBar3D, "chart_3d"},
                                                 {dialogs::frmChart::kPie, "chart_pie"}};
    for (const auto& [type, name] : kinds) {
        chart.setChartType(type);
        save(chart, out + "/" + name + ".png");
    }
    // The pie type set by the loop's last pass is still in force here.
    chart.setLegendShown(false);
    save(chart, out + "/chart_pie_nolegend.png");
    chart.hide();
}

}  // namespace tractview::bench
