/*
 * Tests a point against a list of rectangles for each region. regionAt reports the first region
 * that has a rectangle holding the point, and regionCaption turns a region name into status text.
 */
#include "viewer/core/RegionHitMap.h"

#include <algorithm>

namespace tractview::core {

void RegionHitMap::SetMBR() {
    // Picture-pixel rectangles, each in xMin, xMax, yMin, yMax order.
    alaska_ = {{160, 322, 493, 535}, {240, 360, 400, 495}, {360, 412, 400, 513}};
    conus_ = {
        {67, 171, 190, 354}, {171, 242, 203, 404}, {242, 335, 206, 385}, {335, 421, 200, 399}};
}

bool RegionHitMap::ChooseAlaska(double x, double y) const {
    return std::any_of(alaska_.begin(), alaska_.end(),
                       [&](const MBR& r) { return r.contains(x, y); });
}

bool RegionHitMap::ChooseConus(double x, double y) const {
    return std::any_of(conus_.begin(), conus_.end(),
                       [&](const MBR& r) { return r.contains(x, y); });
}

std::string RegionHitMap::regionAt(double x, double y) const {
    // Checked before Conus, so a point inside rectangles of both regions counts as Alaska.
    if (ChooseAlaska(x, y)) {
        return "Alaska";
    }
    if (ChooseConus(x, y)) {
        return "Conus";
    }
    return {};
}

std::string RegionHitMap::regionCaption(const std::string& region) {
    if (region == "Alaska") {
        return "Alaska";
    }
    return region == "Conus" ? "Conterminous United States" : std::string();
}

}  // namespace tractview::core
