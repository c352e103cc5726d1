/*
 * Fits a requested map rectangle into a pixel size with one scale for both axes, centring it so
 * that the whole requested area is shown.
 */
#include "viewer/mapcomponent/MapView.h"

#include <algorithm>
#include <cmath>

namespace mapcomponent {

MapView::MapView(const Rectangle& requested, QSize size)
    : size_(std::max(size.width(), 1), std::max(size.height(), 1)) {
    Rectangle r = requested;
    if (r.isEmpty() || !std::isfinite(r.width()) || !std::isfinite(r.height())) {
        // An empty or non-finite request falls back to a unit square.
        r = Rectangle(0, 1, 1, 0);
    }
    // A point or a line still needs an area to show.
    const double span = std::max({r.width(), r.height(), 1e-9 * std::abs(r.left), 1e-9});
    const double w = r.width() > 0 ? r.width() : span;
    const double h = r.height() > 0 ? r.height() : span;
    // For 100x50 units in 400x400 pixels, the scale is min(4,8)=4, so the extent is 100x100 units
    // around the centre.
    scale_ = std::min(size_.width() / w, size_.height() / h);
    const Point c = r.center();
    const double halfW = size_.width() / scale_ / 2;
    const double halfH = size_.height() / scale_ / 2;
    extent_ = Rectangle(c.X - halfW, c.Y + halfH, c.X + halfW, c.Y - halfH);
}

}  // namespace mapcomponent
