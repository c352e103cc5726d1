/*
 * Turns map units per pixel into a number of decimals for the coordinates under the mouse.
 */
#include "viewer/core/CoordinateText.h"

#include <algorithm>
#include <cmath>

namespace tractview::core {

int coordinateDecimals(double unitsPerPixel) {
    constexpr int kMostDecimals = 9;
    if (!(unitsPerPixel > 0) || !std::isfinite(unitsPerPixel)) {
        return 0;
    }
    // For 0.05 units per pixel, -log10 gives 1.30, which rounds up to 2. For 250, it gives -2.4,
    // which rounds up to -2 and is clamped to 0.
    return std::clamp(int(std::ceil(-std::log10(unitsPerPixel))), 0, kMostDecimals);
}

QString coordinateText(double value, double unitsPerPixel) {
    if (!std::isfinite(value)) {
        return {};
    }
    return QString::number(value, 'f', coordinateDecimals(unitsPerPixel));
}

}  // namespace tractview::core
