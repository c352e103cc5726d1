// Shows the region chooser and the main window on the sample project and writes
// each into a PNG (QWidget::grab), for looking at the windows on a display-less
// machine: xvfb-run -a viewer_screenshot OUTDIR [Alaska|Conus]
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <iostream>

#include "bench/viewer/LegendShots.h"
#include "bench/viewer/PrintShots.h"
#include "bench/viewer/QueryShots.h"
#include "bench/viewer/SampleProject.h"
#include "bench/viewer/TableShots.h"
#include "viewer/core/AppError.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/frmChooser.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/Dialogs.h"

using namespace tractview;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: viewer_screenshot OUTDIR [Alaska|Conus]\n";
        return 2;
    }
    bench::useSampleProject();
    const QString out = argv[1];

    core::frmChooser chooser;
    chooser.show();
    QApplication::processEvents();
    chooser.grab().save(out + "/chooser.png");

    core::programState().RegionName = argc > 2 ? argv[2] : "";
    core::frmMain window;
    dialogs::attachDialogs(window);
    try {
        window.load({.showWindow = true, .openUserManual = false});
    } catch (const core::EndProgram& end) {
        std::cerr << "start-up ended: " << end.what() << '\n';
        return 1;
    }
    window.setCurrentTab(1);
    QApplication::processEvents();
    window.grab().save(out + "/main.png");
    bench::shootQueryWindows(window, out);
    bench::grabTableWindows(window, out);
    bench::grabPrintWindows(window, out);
    bench::shootLegendWindows(window, out);
    return 0;
}
