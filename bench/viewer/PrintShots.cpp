/*
 * Saves screenshots of the main window's map furniture and rationale windows, and then prints one
 * page to PDF. In order it captures the whole window and its scale-bar label, the tract list
 * opened by a rationale search at the first tract found, the search progress window set part way,
 * and the project chooser when that control is built in. Last, page.pdf is printed into the same
 * folder. Each window shot goes through save(), which shows and raises the widget and processes
 * events once before grabbing. Rationale pages are written to stderr rather than shown.
 */
#include "bench/viewer/PrintShots.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <fstream>
#include <iostream>

#include "viewer/core/MapPrinting.h"
#include "viewer/core/TractRationale.h"
#include "viewer/core/frmLoadingTree.h"
#include "viewer/core/frmMain.h"
#include "viewer/core/frmTractList.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

#ifdef TRACTVIEW_HAVE_PROJPICK
#include "controls/projpick/frmMdbSelect.h"
#endif

namespace tractview::bench {

namespace {

void save(QWidget& widget, const QString& file) {
    widget.show();
    widget.raise();
    QApplication::processEvents();
    // A failed write is reported but does not stop the remaining shots.
    if (!widget.grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << '\n';
    }
}

// The centre of the first tract of the topmost polygon layer with a TRACT field, in
// the main map's mouse coordinates.
std::optional<QPointF> firstTract(mapcomponent::Map& map) {
    // Layers are tried from index 0, and the first polygon layer with a TRACT field and at least
    // one feature is used. Its feature 0 label point is converted to mouse coordinates, and
    // nullopt comes back when no layer qualifies.
    for (int i = 0; i < map.Layers().count(); ++i) {
        const auto* layer = map.Layers().item(i)->asFeatureLayer();
        if (layer && layer->shapeType() == mapcomponent::PolygonShape &&
            layer->store()->fieldIndex("TRACT") >= 0 && layer->store()->featureCount() > 0) {
            return map.FromMapPoint(layer->store()->labelPoint(0));
        }
    }
    return std::nullopt;
}

void grabChooser(const QString& out) {
#ifdef TRACTVIEW_HAVE_PROJPICK
    // The chooser reads a project file written into a temporary folder. It has CRLF line ends and
    // two definitions, the second with a relative database path in a subfolder. The folder is
    // removed when the function returns, after the grab.
    QTemporaryDir folder;
    const std::string qop = folder.filePath("tractview.qop").toStdString();
    std::ofstream(qop, std::ios::binary)
        << "[Project]\r\nLocal=Yes\r\nMultiple=Yes\r\nNumDefs=2\r\nView=3\r\n\r\n"
           "[Definition1]\r\nName=Aurelith\r\nDescription=The sample assessment\r\n"
           "DatabasePath=aurelith.db\r\n\r\n"
           "[Definition2]\r\nName=Aurelith copy\r\nDescription=A second project database\r\n"
           "DatabasePath=copy\\aurelith.db\r\n";
    projpick::frmMdbSelect select;
    select.control()->setIniFile(qop);
    select.control()->LoadView();
    save(select, out + "/mdbselect.png");
#else
    (void)out;
#endif
}

}  // namespace

void grabPrintWindows(core::frmMain& window, const QString& out) {
    save(window, out + "/main-scalebar.png");
    QLabel* strip = window.picScaleBar();
    // Grabbed directly, without save(), so the label is not shown again and a failed write goes
    // unreported.
    strip->grab().save(out + "/scalebar-strip.png");

    core::TractRationale& rationale = *window.rationale();
    rationale.setPageDisplay(
        [](const std::string& page) { std::cerr << "rationale page: " << page << '\n'; });
    if (const auto at = firstTract(*window.MapArea())) {
        // Opens the tract list at the tract's point. When no tract layer exists, this shot is
        // skipped and only a note is printed.
        rationale.ShowRationale(at->x(), at->y(), 1);
        save(rationale.tractList(), out + "/tractlist.png");
        rationale.tractList().close();
    } else {
        std::cerr << "no tract layer on this map\n";
    }

    core::frmLoadingTree& progress = rationale.loadingTree();
    // Range 0 to 12 with value 5 leaves the bar about 42 % full in the shot.
    progress.ProgressBar1()->setRange(0, 12);
    progress.ProgressBar1()->setValue(5);
    save(progress, out + "/loadingtree.png");
    progress.close();

    grabChooser(out);

    // The page as the print button makes it, for pdftoppm.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out + "/page.pdf");
    // Errors from printing are caught and logged, so the run still ends normally.
    try {
        core::printMapPage(window, "Sample page from the main window", printer);
    } catch (const std::exception& e) {
        std::cerr << "Error while printing\n" << e.what() << '\n';
    }
}

}  // namespace tractview::bench
