/*
 * Draws a page given in inches on any paint device by scaling the device's width and height over
 * an 11 by 8.5 page. The painter begins on the device in the constructor. The pen is rebuilt from
 * the current colour and width whenever either changes. Text is measured with the device's own
 * metrics and converted back to inches.
 */
#include "viewer/output/PageCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

namespace tractview::output {

PageCanvas::PageCanvas(QPaintDevice& device) : device_(device), painter_(&device) {
    // For example, a device 3300 pixels wide gives 300 pixels per inch across.
    unitX_ = device.width() / kPageWidth;
    unitY_ = device.height() / kPageHeight;
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform);
    applyPen();
}

void PageCanvas::setFont(const QString& family, double points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    painter_.setFont(font);
}

void PageCanvas::setForeColor(const QColor& color) {
    foreColor_ = color;
    applyPen();
}

void PageCanvas::setLineWidth(double inches) {
    // Inches to pixels by the device's own resolution, as a whole number of pixels.
    lineWidthPixels_ = std::max(1.0, std::round(inches * device_.logicalDpiX()));
    applyPen();
}

void PageCanvas::applyPen() {
    painter_.setPen(QPen(foreColor_, lineWidthPixels_, Qt::SolidLine, Qt::RoundCap));
}

QPointF PageCanvas::toDevice(double x, double y) const {
    return {x * unitX_, y * unitY_};
}

QRectF PageCanvas::toDevice(const QRectF& inches) const {
    return {toDevice(inches.left(), inches.top()), toDevice(inches.right(), inches.bottom())};
}

void PageCanvas::line(double x1, double y1, double x2, double y2) {
    painter_.drawLine(toDevice(x1, y1), toDevice(x2, y2));
}

double PageCanvas::textWidth(const QString& text) const {
    // The metrics use the device, so sizes follow its resolution before division turns them into
    // inches.
    return QFontMetricsF(painter_.font(), &device_).horizontalAdvance(text) / unitX_;
}

double PageCanvas::textHeight() const {
    return QFontMetricsF(painter_.font(), &device_).height() / unitY_;
}

void PageCanvas::print(double x, double y, const QString& text) {
    const QFontMetricsF metrics(painter_.font(), &device_);
    // drawText places text by its baseline, so adding the ascent puts the top of the line at y.
    painter_.drawText(toDevice(x, y) + QPointF(0, metrics.ascent()), text);
}

}  // namespace tractview::output
