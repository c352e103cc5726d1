#pragma once

#include <QBrush>
#include <QImage>
#include <QPen>

#include "viewer/mapcomponent/Symbol.h"

namespace mapcomponent {

// Turns a symbol into Qt pens, brushes and a marker picture for one kind of shape.
// Points use the marker; lines the pen; polygons the brush and the outline pen.
class SymbolPainter {
  public:
    SymbolPainter(const Symbol& symbol, int shapeType, double scale, bool antialiased = true);

    const QPen& pen() const { return pen_; }
    const QBrush& brush() const { return brush_; }
    // Colour of a feature smaller than a pixel.
    QColor dotColor() const { return dot_; }
    // Drawn centred on a point.
    const QImage& marker() const { return marker_; }

  private:
    QPen pen_;
    QBrush brush_;
    QColor dot_;
    QImage marker_;
};

Qt::BrushStyle fillPattern(int fillStyle);
Qt::PenStyle lineStyle(int style);

}  // namespace mapcomponent
