/*
 * Maps a PrintTarget onto a QPrinter and back. setUpPrinter sets the output format before the file
 * or printer name; printTargetOf reads the format back and reports any format other than PDF as a
 * printer.
 */
#include "platform/ui/PrinterSetup.h"

#include <QPrinter>

namespace tractview::ui {

void setUpPrinter(QPrinter& printer, const PrintTarget& target) {
    const QString name = QString::fromStdString(target.name);
    if (target.kind == PrintTarget::Kind::PdfFile) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
    }
}

PrintTarget printTargetOf(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return PrintTarget::pdfFile(printer.outputFileName().toStdString());
    }
    return PrintTarget::printer(printer.printerName().toStdString());
}

}  // namespace tractview::ui
