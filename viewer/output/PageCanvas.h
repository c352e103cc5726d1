// A page drawn in inches from its top-left corner: the device's whole surface is
// 11 inches wide and 8.5 high, whatever its resolution. Text is placed by the top
// of its line, and line widths are given in inches.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPaintDevice;

namespace tractview::output {

class PageCanvas {
  public:
    static constexpr double kPageWidth = 11;
    static constexpr double kPageHeight = 8.5;

    // Begins painting on device; isActive() tells whether that worked.
    explicit PageCanvas(QPaintDevice& device);

    bool isActive() const { return painter_.isActive(); }
    // Finishes the page (for a printer, the print job).
    bool end() { return painter_.end(); }

    void setFont(const QString& family, double points, bool bold);
    void setForeColor(const QColor& color);
    // At least one device pixel.
    void setLineWidth(double inches);

    void line(double x1, double y1, double x2, double y2);
    double textWidth(const QString& text) const;
    // The height of a line of text in the current font.
    double textHeight() const;
    // Prints text with the top of its line at (x, y).
    void print(double x, double y, const QString& text);

    QRectF toDevice(const QRectF& inches) const;
    // For pictures and other drawing in device coordinates.
    QPainter& painter() { return painter_; }

  private:
    QPointF toDevice(double x, double y) const;
    void applyPen();

    QPaintDevice& device_;
    QPainter painter_;
    double unitX_ = 1;  // device pixels per inch of the page, across and down
    double unitY_ = 1;
    QColor foreColor_ = Qt::black;
    double lineWidthPixels_ = 1;
};

}  // namespace tractview::output
