// Where the printed map goes: inside the page's map box, keeping the proportions
// of the map on screen.
#pragma once

#include <QRectF>

namespace tractview::output {

struct MapPlacement {
    double scaleFactor = 1;  // g: printed inches per inch of the map on screen
    QRectF rect;             // page inches
};

// The inner area of the map box, in page inches.
inline const QRectF kMapArea(2.1, 1.8, 6.8, 5.1);

// A map of the given screen size in inches, as large as the inner area allows:
// full width and centred vertically when it is wider in proportion, otherwise full
// height and centred horizontally.
MapPlacement placeMap(double widthInches, double heightInches);

}  // namespace tractview::output
