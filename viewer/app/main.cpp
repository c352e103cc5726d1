// tractview: the region chooser, then the main window on the chosen region's map.
// With --export FILE it draws the map into a picture instead and exits; with
// --print FILE.pdf it prints the map page into a PDF file and exits. A project
// file named on the command line is opened instead of the program's own.
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/ProgramDir.h"
#include "platform/sys/SingleInstance.h"
#include "platform/ui/QtUiService.h"
#include "viewer/core/AppError.h"
#include "viewer/core/HeadlessExport.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectArgument.h"
#include "viewer/core/RegistryWindowPlaces.h"
#include "viewer/core/Resources.h"
#include "viewer/core/Startup.h"
#include "viewer/core/frmChooser.h"
#include "viewer/core/frmMain.h"
#include "viewer/dialogs/Dialogs.h"
#include "viewer/mapcomponent/DataSourceLink.h"

#ifdef TRACTVIEW_HAVE_PROJPICK
#include "controls/projpick/frmMdbSelect.h"
#endif

using namespace tractview;

namespace {

constexpr char kUsage[] =
    "usage: tractview [--program-dir DIR] [PROJECT.qop]\n"
    "       tractview [--program-dir DIR] [PROJECT.qop] --export FILE.png [--region "
    "Alaska|Conus]\n"
    "                 [--view ID] [--size WxH] [--database DB]\n"
    "       tractview [--program-dir DIR] [PROJECT.qop] --print FILE.pdf [--region "
    "Alaska|Conus]\n"
    "                 [--view ID] [--size WxH] [--title TEXT] [--database DB]\n"
    "       tractview --help | --version\n";

// --help and --version answer before a window system is asked for.
std::optional<int> answerAboutTheProgram(int argc, char** argv) {
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::cout << kUsage << "\nSee tractview(1) for the whole description.\n";
            return 0;
        }
        if (argument == "--version") {
            std::cout << "tractview " TRACTVIEW_VERSION "\n";
            return 0;
        }
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answered = answerAboutTheProgram(argc, argv)) {
        return *answered;
    }
    sys::initProgramDir(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(core::kProgramTitle);
    ui::QtUiService qtUi;
    ui::setUiService(&qtUi);
    // A server whose password libpq's own sources do not give: ask once per session, with
    // the text hidden as it is typed.
    mapcomponent::DataSourceLink::setPasswordPrompt(
        [](const QString& connection) -> std::optional<std::string> {
            bool ok = false;
            const QString password =
                QInputDialog::getText(QApplication::activeWindow(), core::kProgramTitle,
                                      "Password for " + connection, QLineEdit::Password, {}, &ok);
            return ok ? std::optional<std::string>(password.toStdString()) : std::nullopt;
        });

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        arguments.push_back(argument.toStdString());
    }
    if (const std::string project = core::projectFileArgument(arguments); !project.empty()) {
        core::useProjectFile(project);
    }

    std::string error;
    const auto exportOptions = core::parseExportOptions(QApplication::arguments(), error);
    if (!error.empty()) {
        std::cerr << "tractview: " << error << '\n' << kUsage;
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
