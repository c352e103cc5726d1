/*
 * Drives a main window loaded with the sample project through a fixed script and saves a PNG of
 * each state: the legend, a map tip, a drag on the inset, identify, About, the field lister and
 * table window, and then the second map's renderer legends and a photograph. Every grab goes
 * through save(), which first pumps the event loop and then prints the file name. A YesUiService
 * is installed for the whole script, so message boxes answer without blocking. The order of steps
 * matters: the inset drag and identify act on the map as earlier steps left it, and the second map
 * is loaded only after the first map's shots.
 */
#include "bench/viewer/LegendShots.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPixmap>
#include <QTest>
#include <iostream>

#include "controls/fieldpeek/FieldLister.h"
#include "controls/fieldpeek/frmDataGrid.h"
#include "platform/sys/FileSystemPath.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "viewer/core/Identify.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/frmAbout.h"
#include "viewer/core/frmIdentify.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmPhoto.h"
#include "viewer/legend/Legend.h"
#include "viewer/legend/frmRlegend.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/output/MapTip.h"

namespace tractview::bench {

namespace {

// Says yes to every question (loading another map) and prints what was asked.
class YesUiService final : public ui::UiService {
  public:
    // Answers Yes when the request's buttons offer it and Ok otherwise, and echoes the text to
    // stderr so the log shows what was asked.
    ui::Answer messageBox(const ui::MessageBoxRequest& request) override {
        std::cerr << "message: " << request.text << '\n';
        return ui::offers(request.buttons, ui::Answer::Yes) ? ui::Answer::Yes : ui::Answer::Ok;
    }
    // Input, file and print dialogs return nothing, as a cancelled dialog would.
    std::optional<std::string> inputBox(const ui::InputBoxRequest&) override { return {}; }
    std::optional<std::string> fileDialog(const ui::FileDialogRequest&) override { return {}; }
    std::optional<ui::PrintTarget> printDialog(const ui::PrintDialogRequest&) override {
        return {};
    }
};

// Runs several rounds of processEvents so queued paints, and events posted while handling them,
// can finish before a grab.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

void save(QWidget& widget, const QString& file) {
    settle();
    widget.grab().save(file);
    std::cout << file.toStdString() << '\n';
}

// Rounds each axis on its own to whole pixels, because the QTest mouse calls take a QPoint.
QPoint pixelsOf(const QPointF& twips) {
    return {int(std::lround(ui::twipsToPixelsX(twips.x()))),
            int(std::lround(ui::twipsToPixelsY(twips.y())))};
}

// Twips over the main map of a point inside the feature of a layer.
QPointF featureAt(core::frmMain& window, const QString& layerName, int feature) {
    const auto layer = window.MapArea()->Layers().item(layerName);
    const auto records = layer->asFeatureLayer()->Records();
    records->moveFirst();
    // Steps forward `feature` records and stops early at end of file; with feature 0 the first
    // record is used.
    for (int i = 0; i < feature && !records->eof(); ++i) {
        records->moveNext();
    }
    const mapcomponent::Shape shape = records->shape();
    // Polygons give their centroid and other shapes their first point.
    const mapcomponent::Point p =
        shape.shapeType() == mapcomponent::PolygonShape ? shape.Centroid() : shape.Points(0);
    return window.MapArea()->FromMapPoint(p);
}

legend::frmRlegend* openRendererLegend(core::frmMain& window, const QString& layerName) {
    legend::Legend* legend = window.legendControl();
    // Legend entries are numbered from 1, and '*' marks are stripped from the check box text
    // before comparing. OpenRendererLegend takes a zero-based index, so k - 1 is passed. Every
    // matching entry emits, and the newest frmRlegend child found after settling is returned, or
    // null when none opened.
    for (int k = 1; k <= legend->entryCount(); ++k) {
        if (legend->checkBox(k)->text().remove('*') == layerName) {
            emit legend->OpenRendererLegend(k - 1);
        }
    }
    settle();
    const auto windows = legend->findChildren<legend::frmRlegend*>();
    return windows.isEmpty() ? nullptr : windows.last();
}

void shootFieldPeek(const QString& out) {
    // DataPath is joined directly to "conus", so it must already end with a separator.
    const std::string folder = core::programState().DataPath + "conus";
    fieldpeek::FieldLister lister;
    lister.setDataPath(folder);
    lister.setDbaseFile("deposits_conus.dbf");
    lister.LoadFields();
    lister.resize(320, 360);
    lister.show();
    save(lister, out + "/fieldlister.png");

    // The grid shot is taken only when Load succeeds, while the lister shot is always saved.
    fieldpeek::frmDataGrid grid(folder, "deposits_conus.dbf");
    if (grid.Load()) {
        grid.resize(900, 480);
        grid.show();
        save(grid, out + "/datagrid.png");
    }
}

}  // namespace

void shootLegendWindows(core::frmMain& window, const QString& out) {
    YesUiService yes;
    ui::ScopedUiService scoped(yes);
    window.setCurrentTab(0);

    // The legend with an active layer.
    window.ActivateLayer("Porphyry copper tracts");
    save(window, out + "/main-legend.png");

    // A map tip over a tract.
    window.button("maptips")->setChecked(true);
    const QPointF tract = featureAt(window, "Porphyry copper tracts", 0);
    // Calling Timer right after MouseMove shows the tip at once instead of waiting for its timer.
    window.mapTip()->MouseMove(tract.x(), tract.y());
    window.mapTip()->Timer();
    save(window, out + "/maptip.png");
    window.button("maptips")->setChecked(false);

    // The inset's extent rectangle dragged, before the drop.
    mapcomponent::Rectangle extent = window.MapArea()->Extent();
    // Zooms the main map to 40 % of its width and height so the inset shows a smaller extent
    // rectangle. The press lands on that rectangle's centre, converted from map units to twips and
    // then to pixels.
    extent.scaleAboutCenter(0.4);
    window.MapArea()->setExtent(extent);
    settle();
    mapcomponent::Map* inset = window.MapInset();
    const QPoint press = pixelsOf(inset->FromMapPoint(window.MapArea()->Extent().center()));
    QTest::mousePress(inset, Qt::LeftButton, {}, press);
    QTest::mouseMove(inset, press + QPoint(25, 12));
    // The shot is taken between the move and the release, so the rectangle is caught mid-drag, 25
    // by 12 pixels from where it was pressed.
    save(window, out + "/drag.png");
    QTest::mouseRelease(inset, Qt::LeftButton, {}, press + QPoint(25, 12));
    window.toolbarClick("fe");
    settle();

    // Identify on a deposit.
    window.ActivateLayer("Deposits");
    const QPointF deposit = featureAt(window, "Deposits", 0);
    // Identifies at the first deposit, and the identify window it fills is grabbed and then
    // closed.
    core::IdentifyToolClick(window, deposit.x(), deposit.y());
    save(window.identifyWindow(), out + "/identify.png");
    window.identifyWindow().close();

    core::frmAbout about(&window);
    about.show();
    save(about, out + "/about.png");
    about.close();

    shootFieldPeek(out);

    // The second map: renderer legends, a character marker and the photographs.
    window.treeNodeDoubleClick("2M");
    settle();
    window.ActivateLayer("Photographs");
    save(window, out + "/main-legend-map2.png");
    // Each renderer legend is saved only when a window actually opened for the named layer.
    if (legend::frmRlegend* values = openRendererLegend(window, "Deposits by source")) {
        save(*values, out + "/rlegend-values.png");
    }
    if (legend::frmRlegend* classes = openRendererLegend(window, "Deposit type confidence")) {
        save(*classes, out + "/rlegend-classes.png");
    }
    const QPointF photoSite = featureAt(window, "Photographs", 0);
    // A hot link click at the first photograph site may open a frmPhoto child; the newest one is
    // saved, and nothing is saved if none opened.
    core::HotLinkToolClick(window, photoSite.x(), photoSite.y());
    const auto photos = window.findChildren<core::frmPhoto*>();
    if (!photos.isEmpty()) {
        save(*photos.last(), out + "/photo.png");
    }
}

}  // namespace tractview::bench
