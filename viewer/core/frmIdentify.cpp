/*
 * Shows the attributes of one found feature as a two-column list of item and value rows, with
 * every size given in twips and rounded to pixels. Callers empty it with clear, fill it with
 * addRow and read it back by row through rowCount, item and value. Each resize keeps the item
 * column's width and gives the value column the remaining width.
 */
#include "viewer/core/frmIdentify.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <cmath>

#include "platform/ui/Twips.h"
#include "platform/ui/WindowPlacement.h"

namespace tractview::core {

namespace {

// Rounds to the nearest pixel rather than truncating, so a twip size that falls between two pixels
// takes the closer one.
int pixelsX(double twips) {
    return int(std::lround(ui::twipsToPixelsX(twips)));
}
int pixelsY(double twips) {
    return int(std::lround(ui::twipsToPixelsY(twips)));
}

}  // namespace

frmIdentify::frmIdentify(QWidget* owner)
    : QWidget(owner, Qt::Window), lviewIdentify_(new QTreeWidget(this)) {
    setWindowTitle("Identify");
    lviewIdentify_->setColumnCount(2);
    lviewIdentify_->setHeaderLabels({"Item:", "Value:"});
    lviewIdentify_->setRootIsDecorated(false);
    lviewIdentify_->setUniformRowHeights(true);
    lviewIdentify_->header()->setStretchLastSection(false);
    // The item column is set to 1440 twips once here; resizeEvent never changes it and only
    // resizes the value column.
    lviewIdentify_->setColumnWidth(0, pixelsX(1440));
    resize(pixelsX(6800), pixelsY(5200));
    if (owner) {
        ui::ownWindow(*this, *owner, "Identify");
    }
}

void frmIdentify::clear() {
    lviewIdentify_->clear();
}

void frmIdentify::addRow(const QString& item, const QString& value) {
    new QTreeWidgetItem(lviewIdentify_, {item, value});
}

int frmIdentify::rowCount() const {
    return lviewIdentify_->topLevelItemCount();
}

// row must lie below rowCount(); item and value read the same top-level row, columns 0 and 1.
QString frmIdentify::item(int row) const {
    return lviewIdentify_->topLevelItem(row)->text(0);
}

QString frmIdentify::value(int row) const {
    return lviewIdentify_->topLevelItem(row)->text(1);
}

// The list fills the window but for a strip of 500 twips below it (the window's height
// counts its frame); the value column takes what the item column leaves but 1000 twips.
void frmIdentify::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isMinimized()) {
        return;
    }
    const int frameExtra = frameGeometry().height() - height();
    // std::max keeps the list height at zero instead of negative when the window is shorter than
    // the 500-twip strip.
    lviewIdentify_->setGeometry(0, 0, width(), std::max(0, height() + frameExtra - pixelsY(500)));
    const int first = lviewIdentify_->columnWidth(0);
    const int slack = pixelsX(1000);
    // The value column only changes when some width is left; e.g. a 600-pixel list with a 96-pixel
    // item column and 67 pixels of slack gives it 437, while a list narrower than 163 pixels
    // leaves it at its last width.
    if (first + slack < lviewIdentify_->width()) {
        lviewIdentify_->setColumnWidth(1, lviewIdentify_->width() - first - slack);
    }
}

}  // namespace tractview::core
