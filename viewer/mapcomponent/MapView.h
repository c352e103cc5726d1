#pragma once

#include <QPointF>
#include <QSize>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

// The mapping between map units and the pixels of a drawing surface. The requested
// rectangle is fitted whole into the surface and centred, so the shown extent may be
// wider or taller than asked.
class MapView {
  public:
    MapView() = default;
    MapView(const Rectangle& requested, QSize size);

    const Rectangle& extent() const { return extent_; }
    QSize size() const { return size_; }
    double pixelsPerUnit() const { return scale_; }

    QPointF toPixel(double x, double y) const {
        return {(x - extent_.left) * scale_, (extent_.top - y) * scale_};
    }
    Point toMap(QPointF pixel) const {
        return {extent_.left + pixel.x() / scale_, extent_.top - pixel.y() / scale_};
    }

  private:
    Rectangle extent_{0, 1, 1, 0};
    QSize size_{1, 1};
    double scale_ = 1;
};

}  // namespace mapcomponent
