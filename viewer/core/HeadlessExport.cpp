/*
 * Runs the program without windows. parseExportOptions reads the command line into ExportOptions.
 * runExport then installs a console message service and a chooser that answers with --database,
 * sets the region, and loads the main window hidden at the requested size. Finally it either
 * exports the map picture or prints the map page into a PDF. Every failure prints to stderr and
 * turns into exit status 1.
 */
#include "viewer/core/HeadlessExport.h"

#include <QPrinter>
#include <iostream>

#include "platform/ui/UiService.h"
#include "viewer/core/AppError.h"
#include "viewer/core/MapPrinting.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Startup.h"
#include "viewer/core/frmMain.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::core {

namespace {

// Writes each message to stderr. A yes/no question (loading another map's layers for
// the view asked for) is answered yes, since the command line asked; any other box
// gets the answer closing it would give, so an OK/Cancel wait for a disc ends.
class ConsoleUiService final : public ui::UiService {
  public:
    ui::Answer messageBox(const ui::MessageBoxRequest& request) override {
        std::string text = request.text;
        // Line breaks in messages are turned into plain newlines for the console.
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.replace(at, 2, "\n");
        }
        std::cerr << text << '\n';
        // A yes/no question gets Yes; every other button set gets the answer that refuses it.
        return request.buttons == ui::Buttons::YesNo ? ui::Answer::Yes
                                                     : ui::refusalFor(request.buttons);
    }
    // Input boxes, file dialogs and print dialogs all answer nothing, as if cancelled.
    std::optional<std::string> inputBox(const ui::InputBoxRequest&) override { return {}; }
    std::optional<std::string> fileDialog(const ui::FileDialogRequest&) override { return {}; }
    std::optional<ui::PrintTarget> printDialog(const ui::PrintDialogRequest&) override {
        return {};
    }
};

// This limit applies to each side that --size accepts.
constexpr int kMaxExportSide = 8192;

// The page as the print button makes it, into a PDF file.
int printPage(frmMain& window, const ExportOptions& options) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(options.file));
    // An empty --title falls back to the name of the current view.
    const std::string title = options.title.empty() ? window.CurrentView->ViewName : options.title;
    try {
        printMapPage(window, title, printer);
    } catch (const std::exception& e) {
        std::cerr << "Error while printing\n" << e.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<ExportOptions> parseExportOptions(const QStringList& arguments, std::string& error) {
    std::optional<ExportOptions> options;
    // This helper advances i past the value it returns. Any next argument is taken as the value,
    // even one starting with "--".
    const auto valueAfter = [&](int& i) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            error = arguments[i].toStdString() + " needs a value";
            return std::nullopt;
        }
        return arguments[++i];
    };
    ExportOptions parsed;
    bool wanted = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // Arguments that are not export options are skipped and left to other readers.
        if (arg != "--export" && arg != "--print" && arg != "--region" && arg != "--view" &&
            arg != "--size" && arg != "--title" && arg != "--database") {
            continue;
        }
        const auto value = valueAfter(i);
        if (!value) {
            return std::nullopt;
        }
        if (arg == "--export" || arg == "--print") {
            // A second --export or --print is refused, whichever of the two came first.
            if (wanted) {
                error = "--export and --print go alone";
                return std::nullopt;
            }
            wanted = true;
            parsed.file = value->toStdString();
            parsed.output =
                arg == "--print" ? ExportOptions::Output::Page : ExportOptions::Output::Picture;
        } else if (arg == "--title") {
            parsed.title = value->toStdString();
        } else if (arg == "--database") {
            parsed.database = value->toStdString();
        } else if (arg == "--region") {
            if (*value != "Alaska" && *value != "Conus") {
                error = "--region must be Alaska or Conus";
                return std::nullopt;
            }
            // The other options simply take the value of their last occurrence.
            parsed.region = value->toStdString();
        } else if (arg == "--view") {
            bool ok = false;
            parsed.viewId = value->toLong(&ok);
            if (!ok || parsed.viewId <= 0) {
                error = "--view needs a view id";
                return std::nullopt;
            }
        } else {
            // "800x600" gives 800 and 600. "800x" fails, because an empty part does not convert to
            // a number.
            const QStringList parts = value->split('x');
            bool okW = false, okH = false;
            const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
            const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
            if (!okW || !okH || w < 1 || h < 1 || w > kMaxExportSide || h > kMaxExportSide) {
                error = "--size needs WxH, each from 1 to 8192";
                return std::nullopt;
            }
            parsed.size = QSize(w, h);
        }
    }
    // A --title without --print fails even when no output was asked for. In that case the output
    // kind is still Picture.
    if (!parsed.title.empty() && parsed.output != ExportOptions::Output::Page) {
        error = "--title goes with --print";
    } else if (wanted) {
        options = parsed;
    } else if (error.empty() &&
               (parsed.viewId || !parsed.region.empty() || !parsed.database.empty())) {
        error = "--region, --view, --size and --database go with --export or --print";
    }
    return options;
}

int runExport(const ExportOptions& options) {
    ConsoleUiService console;
    // The console service stays installed for the whole run and is removed when the function
    // returns.
    ui::ScopedUiService scoped(console);
    // Nobody is there to pick from the chooser's list: --database names the database.
    const ScopedDatabaseChooser chooser([database = options.database](const std::string&) {
        if (database.empty()) {
            std::cerr << "The project file lets the user choose the project database: name it "
                         "with --database FILE\n";
        }
        // An empty answer is passed on after the hint has been printed.
        return database;
    });
    // The region is set before the window loads, because loading reads it from program state.
    programState().RegionName = options.region;
    frmMain window;
    window.MapArea()->setFixedSize(options.size);
    try {
        // The view's own map is the one loaded, and drawn once, with the view's visibility.
        window.load({.showWindow = false, .openUserManual = false, .viewId = options.viewId});
        if (options.viewId != 0) {
            const auto view = window.mapTree()->view(options.viewId);
            // A view id that resolves to a view without layers is reported by name.
            if (view->colLayers.empty()) {
                std::cerr << "View : " << view->ViewName << " doesn't have layers\n";
                return 1;
            }
        }
        if (!window.CurrentView) {
            std::cerr << "The map could not be loaded\n";
            return 1;
        }
    } catch (const EndProgram&) {
        return 1;
    } catch (const AppError& e) {
        std::cerr << "Error " << e.number() << ": " << e.what() << '\n';
        return 1;
    }
    if (options.output == ExportOptions::Output::Page) {
        return printPage(window, options);
    }
    if (!window.MapArea()->exportMap(0, QString::fromStdString(options.file), 1.0)) {
        std::cerr << "Cannot write " << options.file << '\n';
        return 1;
    }
    return 0;
}

}  // namespace tractview::core
