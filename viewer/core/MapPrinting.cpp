/*
 * Prints the main map. PrintMapPage asks for a confirmation, a title and a print target.
 * printMapPage then fills a cPrintMap with fixed and resource texts, the date, the data path, the
 * map control and the printing scale bar. It prints that page to the chosen device. Any
 * std::exception raised during printer setup or printing ends in one message box.
 */
#include "viewer/core/MapPrinting.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QPrinter>

#include "platform/ui/PrinterSetup.h"
#include "platform/ui/UiService.h"
#include "viewer/core/HostScaleBars.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/Resources.h"
#include "viewer/core/frmMain.h"
#include "viewer/output/cPrintMap.h"

namespace tractview::core {

namespace {

// The hourglass for as long as the page is being made, whatever happens.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so each override cursor that is pushed is restored exactly once.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void printMapPage(frmMain& host, const std::string& title, QPrinter& printer) {
    output::cPrintMap page;
    page.CreatedFor = LoadResString(res::AppTitle);
    page.DateCreated = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    page.Message = kPrintCredit;
    page.MapTitle = title;
    page.Copyright = kCopyrightPrefix + LoadResString(res::Copyright);
    page.DataPath = programState().DataPath;
    page.LogoFile = LoadResString(res::PrintLogo);
    page.PrintTitle = LoadResString(res::PrintTitle);
    page.setMapControl(host.MapArea());
    // A host without scale bars prints a page with no scale bar.
    page.setScalebar(host.scaleBars() ? &host.scaleBars()->printing() : nullptr);
    page.setDevice(&printer);
    page.PrintMap();
}

void PrintMapPage(frmMain& host) {
    if (ui::messageBox("The map report will print ALL layers in the legend that are checked.\r\n"
                       "If you wish to deselect any of them, please hit cancel now and then "
                       "request print map.",
                       kProgramTitle, ui::Icon::Exclamation,
                       ui::Buttons::OkCancel) == ui::Answer::Cancel) {
        return;
    }
    // The title box starts with the current view's name, or empty when no view is current.
    const std::string viewName = host.CurrentView ? host.CurrentView->ViewName : std::string();
    const std::optional<std::string> title =
        ui::inputBox("Enter a title for the map.", "Map Title", viewName);
    // A cancelled box and an empty title both stop printing.
    if (!title || title->empty()) {
        return;
    }
    const std::optional<ui::PrintTarget> target = ui::choosePrintTarget();
    if (!target) {
        return;
    }
    try {
        // Declared before the printer, so the hourglass lasts until the printer is destroyed. It
        // sits inside the try, so it is already gone when the error box appears.
        const WaitCursor wait;
        QPrinter printer(QPrinter::HighResolution);
        ui::setUpPrinter(printer, *target);
        printMapPage(host, *title, printer);
    } catch (const std::exception& e) {
        ui::messageBox(std::string("Error while printing\r\n") + e.what(), kProgramTitle,
                       ui::Icon::Exclamation);
    }
}

}  // namespace tractview::core
