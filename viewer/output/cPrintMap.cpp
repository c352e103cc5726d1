/*
 * PrintMap composes one landscape page, positioned in inches, through PageCanvas: the frame and
 * texts, the map exported as a bitmap and scaled in, the north arrow, the logo and, when one is
 * set, the scale bar. The order matters, since drawMap sets g_ and drawScaleBar sizes the bar by
 * it. Every failure is a PrintError. printPage aborts a printer before the page ends, and PrintMap
 * then removes a partly written PDF and rethrows.
 */
#include "viewer/output/cPrintMap.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include "platform/sys/FileSystemPath.h"
#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "viewer/output/MapPlacement.h"
#include "viewer/output/PageCanvas.h"
#include "viewer/output/PagePicture.h"

namespace tractview::output {

namespace {

const QString kFont = QStringLiteral("Arial");
// Passed to exportMap as the export kind; the file it writes is read back as BMP.
constexpr int kBitmapExport = 1;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

QString fileSystemPath(const std::string& storedPath) {
    return q(sys::toFileSystemPath(storedPath));
}

void prepareForLandscape(QPrinter& printer) {
    // With a full page, page positions are measured from the paper's corner rather than from the
    // printable area.
    printer.setFullPage(true);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // PDF output is set to Letter, which in landscape is the 11 by 8.5 inch page the layout
        // assumes.
        printer.setPageSize(QPageSize(QPageSize::Letter));
    }
    printer.setPageOrientation(QPageLayout::Landscape);
}

}  // namespace

void cPrintMap::PrintMap() {
    if (device_ == nullptr) {
        throw PrintError("There is no device to print on");
    }
    // Null for other paint devices; these get no orientation, no abort and no PDF removal.
    QPrinter* printer = dynamic_cast<QPrinter*>(device_);
    if (printer) {
        prepareForLandscape(*printer);
    }
    try {
        printPage(printer);
    } catch (...) {
        // A half-made page is no map: leave no file that looks like one.
        if (printer && printer->outputFormat() == QPrinter::PdfFormat) {
            QFile::remove(printer->outputFileName());
        }
        throw;
    }
}

void cPrintMap::printPage(QPrinter* printer) {
    PageCanvas page(*device_);
    if (!page.isActive()) {
        throw PrintError("The page could not be started");
    }
    try {
        composePage(page);
    } catch (...) {
        if (printer) {
            printer->abort();  // before the page ends, so no job goes out
        }
        throw;
    }
    // A failed end() counts only on a printer; on other devices it is ignored.
    if (!page.end() && printer) {
        throw PrintError("The printer did not take the page");
    }
}

void cPrintMap::composePage(PageCanvas& page) {
    drawFrameAndTexts(page);
    drawMap(page);
    drawNorthArrow(page);
    drawLogo(page);
    if (scalebar_) {
        // The bar's centre in page inches, below the map frame, whose bottom edge is at 7.
        drawScaleBar(page, 4.5, 7.3);
    }
}

void cPrintMap::drawFrameAndTexts(PageCanvas& page) {
    page.setForeColor(Qt::black);
    page.setLineWidth(0.05);
    page.line(0.5, 1, 0.5, 7.7);
    page.line(10.5, 1, 10.5, 7.7);
    page.line(0.5, 1, 0.8, 1);
    page.line(10.2, 7.7, 10.5, 7.7);

    // Heading and credit sit on the frame's edges, which stop short of them.
    page.setFont(kFont, 14, true);
    const QString heading = q(CreatedFor);
    // Raised by half its height so the heading straddles the top edge at y = 1; the edge line
    // resumes 0.2 inch after the text.
    page.print(1, 1 - 0.5 * page.textHeight(), heading);
    page.line(1.2 + page.textWidth(heading), 1, 10.5, 1);

    page.setFont(kFont, 12, true);
    const QString date = q(DateCreated);
    page.print(1, 1 + 0.5 * page.textHeight(), date);

    page.setFont(kFont, 10, true);
    const QString credit = q(Message);
    const double creditWidth = page.textWidth(credit);
    // The credit ends at x = 10, and the bottom edge stops 0.2 inch before it.
    page.print(10 - creditWidth, 7.7 - 0.5 * page.textHeight(), credit);
    page.line(0.5, 7.7, 9.8 - creditWidth, 7.7);

    page.setFont(kFont, 6, true);
    page.print(0.5, 7.75, q(Copyright));

    page.setFont(kFont, 18, true);
    const QString title = q(MapTitle);
    // Centred on x = 5.5, the middle of the 11-inch page.
    page.print(5.5 - page.textWidth(title) / 2, 1.25, title);
}

void cPrintMap::drawMap(PageCanvas& page) {
    page.setLineWidth(0.025);
    page.setForeColor(Qt::black);
    page.line(2, 1.7, 9, 1.7);
    page.line(9, 1.7, 9, 7);
    page.line(9, 7, 2, 7);
    page.line(2, 7, 2, 1.7);

    if (!map_) {
        throw PrintError("There is no map to print");
    }
    // The screen map's size goes in as inches. The returned rect is where the picture lands, and
    // its scaleFactor drives both the export and g_.
    const MapPlacement placement =
        placeMap(map_->widthTwips() / ui::kTwipsPerInch, map_->heightTwips() / ui::kTwipsPerInch);
    // A folder of our own: the program folder may be read-only or shared.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("map.bmp"));
    // The folder is checked before any export is tried, and QTemporaryDir deletes it and the
    // bitmap when it leaves scope.
    if (!folder.isValid() || !map_->exportMap(kBitmapExport, file, placement.scaleFactor)) {
        throw PrintError("The map picture could not be made");
    }
    const QImage picture(file, "BMP");
    if (picture.isNull()) {
        throw PrintError("The map picture could not be read");
    }
    page.painter().drawImage(page.toDevice(placement.rect), picture);
    // Set only after the map is drawn; drawScaleBar reads it, so composePage must call drawMap
    // first.
    g_ = placement.scaleFactor;
}

void cPrintMap::drawNorthArrow(PageCanvas& page) {
    // DataPath is joined to a backslash path and converted for the file system; if nothing reads,
    // the built-in arrow is used.
    PagePicture arrow = PagePicture::load(fileSystemPath(DataPath + "images\\north2.wmf"));
    if (arrow.isNull()) {
        arrow = PagePicture::builtIn(QStringLiteral("north2"));
    }
    // A 0.75-inch square whose top-left sits on the frame's bottom line at (7, 7).
    arrow.paint(page.painter(), page.toDevice(QRectF(7, 7, 0.75, 0.75)));
}

void cPrintMap::drawLogo(PageCanvas& page) {
    const std::string logoPath = DataPath + LogoFile;
    if (!QFileInfo(fileSystemPath(logoPath)).isFile()) {
        // A missing logo file is only reported, and the built-in logo below is printed either way.
        ui::messageBox(PrintTitle + "logo not valid: " + sys::toFileSystemPath(logoPath),
                       QCoreApplication::applicationName().toStdString(), ui::Icon::Critical);
    }
    PagePicture::builtIn(QStringLiteral("picture102"))
        .paint(page.painter(), page.toDevice(QRectF(0.75, 7.1, 1, 0.45)));
}

void cPrintMap::drawScaleBar(PageCanvas& page, double centerX, double centerY) {
    const QSizeF surface = scalebar_->surfaceSizeTwips();
    if (surface.isEmpty()) {
        throw PrintError("The scale bar has no picture to print");
    }
    // Surface twips become inches and are then scaled with the map: a 2880 by 720 twip surface at
    // g_ 1.5 prints 3 by 0.75 inches.
    const double width = surface.width() / ui::kTwipsPerInch * g_;
    const double height = surface.height() / ui::kTwipsPerInch * g_;
    const QRectF printed(centerX - width / 2, centerY - height / 2, width, height);

    const std::int16_t scaleText = scalebar_->ScaleText();
    // The printed copy is always titled "Scale of Miles". The user's style is then put back, and
    // the surface is redrawn with it.
    scalebar_->setScaleText(ScaleOfMiles);
    scalebar_->drawInto(page.painter(), page.toDevice(printed), Qt::white);
    scalebar_->setScaleText(scaleText);
    scalebar_->DrawScaleBar();
}

}  // namespace tractview::output
