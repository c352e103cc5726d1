// Map coordinates as the status bar shows them under the mouse.
#pragma once

#include <QString>

namespace tractview::core {

// Decimals that tell one screen pixel from the next at unitsPerPixel map units per pixel:
// none for metres at a regional scale, more as the user zooms in (at most 9).
int coordinateDecimals(double unitsPerPixel);

// value with the decimals the scale calls for; empty for a value that is not finite.
QString coordinateText(double value, double unitsPerPixel);

}  // namespace tractview::core
