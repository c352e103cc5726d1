// tractview: the region chooser, then the main window on the chosen region's map.
// With --export FILE it draws the map into a picture instead and exits; with
// --print FILE.pdf it prints the map page into a PDF file and exits.
#include <QApplication>
#include <iostream>
#include <memory>

#include "platform/sys/ProgramDir.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/QtUiService.h"
#include "viewer/core/AppError.h"
#include "viewer/core/HeadlessExport.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/RegistryWindowPlaces.h"
#include "viewer/core/Resources.h"
#include "viewer/core/Startup.h"
#include "viewer/core/frmChooser.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/Dialogs.h"

#ifdef TRACTVIEW_HAVE_PROJPICK
#include "controls/projpick/frmMdbSelect.h"
#endif

using namespace tractview;

int main(int argc, char** argv) {
    sys::initProgramDir(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(core::kProgramTitle);
    ui::QtUiService qtUi;
    ui::setUiService(&qtUi);

    std::string error;
    const auto exportOptions = core::parseExportOptions(QApplication::arguments(), error);
    if (!error.empty()) {
        std::cerr << "tractview: " << error << '\n'
                  << "usage: tractview [--program-dir DIR] [--export FILE.png [--region "
                     "Alaska|Conus] [--view ID] [--size WxH] [--database DB]]\n"
                  << "       tractview [--program-dir DIR] --print FILE.pdf [--region "
                     "Alaska|Conus] [--view ID] [--size WxH] [--title TEXT] [--database DB]\n";
        return 2;
    }
    if (exportOptions) {
        return core::runExport(*exportOptions);
    }

#ifdef TRACTVIEW_HAVE_PROJPICK
    core::setDatabaseChooser([](const std::string& projectFile) {
        return projpick::selectProjectDatabase(projectFile);
    });
#endif

    const sys::SingleInstance instance("tractview");
    if (!instance.isOnlyInstance()) {
        ui::messageBox("The " + core::LoadResString(core::res::AppTitle) + " is already running",
                       core::kProgramTitle, ui::Icon::Information);
        return 0;
    }

    // Windows come back where the user left them.
    std::unique_ptr<core::RegistryWindowPlaces> places;
    try {
        places = std::make_unique<core::RegistryWindowPlaces>(registry::Registry(),
                                                              core::kWindowPlacesKey);
        ui::setWindowPlaceStore(places.get());
    } catch (const registry::RegistryError&) {
        // No registry folder: places last while the program runs.
    }

    QApplication::processEvents();
    core::frmChooser chooser;
    std::unique_ptr<core::frmMain> mainWindow;
    int exitCode = 0;
    QObject::connect(&chooser, &core::frmChooser::regionPicked, [&](const QString&) {
        mainWindow = std::make_unique<core::frmMain>();
        mainWindow->setSmoothDrawing(core::smoothDrawingSetting());
        dialogs::attachDialogs(*mainWindow);
        try {
            mainWindow->load({});
        } catch (const core::EndProgram& end) {
            exitCode = end.exitCode();
            QCoreApplication::exit(exitCode);
        }
    });
    chooser.show();
    QApplication::processEvents();
    QApplication::restoreOverrideCursor();
    const int status = QApplication::exec();
    return exitCode != 0 ? exitCode : status;
}
