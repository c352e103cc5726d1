/*
 * Fits a map of a given width and height into kMapArea by comparing the two aspect ratios, scaling
 * to fill the tighter side and centring along the other.
 */
#include "viewer/output/MapPlacement.h"

namespace tractview::output {

MapPlacement placeMap(double widthInches, double heightInches) {
    MapPlacement placement;
    const QRectF& area = kMapArea;
    // For example, an 8 by 4 map is wider than the 6.8 by 5.1 area, giving a scale of 0.85, a
    // height of 3.4 and a top of 1.8 + 0.85 = 2.65.
    if (widthInches / heightInches > area.width() / area.height()) {
        placement.scaleFactor = area.width() / widthInches;
        const double height = placement.scaleFactor * heightInches;
        placement.rect =
            QRectF(area.left(), area.top() + (area.height() - height) / 2, area.width(), height);
    } else {
        placement.scaleFactor = area.height() / heightInches;
        const double width = placement.scaleFactor * widthInches;
        placement.rect =
            QRectF(area.left() + (area.width() - width) / 2, area.top(), width, area.height());
    }
    return placement;
}

}  // namespace tractview::output
