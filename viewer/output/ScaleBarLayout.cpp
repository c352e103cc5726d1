/*
 * Turns miles per inch, the smallest wanted interval and a surface's size in twips into a scale
 * bar's positions and texts. The tick comes from niceTickValue and the positions are rounded with
 * nearestEven. labelLeft later places each label once its width is measured.
 */
#include "viewer/output/ScaleBarLayout.h"

#include <cmath>

#include "viewer/output/ScaleBarMath.h"

namespace tractview::output {

namespace {
constexpr double kTwipsPerInch = 1440;
constexpr double kLabelDrop = 40;  // twips between the bar line and the labels' top
}  // namespace

double ScaleBarLayout::labelLeft(long i, double textWidth) const {
    if (i == 0) {
        return startX;
    }
    const double tickX = startX + intervalTwips * double(i);
    // With startX 720, interval 1440 and count 3, the last label of width 300 starts at 720 + 4320
    // - 300 = 4740.
    return i == count ? tickX - textWidth : tickX - textWidth / 2;
}

std::optional<ScaleBarLayout> layoutScaleBar(double milesPerInch, double minTicSpace,
                                             double surfaceWidth, double surfaceHeight,
                                             int scaleText) {
    ScaleBarLayout layout;
    layout.milesPerInch = milesPerInch;
    layout.tick = niceTickValue(minTicSpace * milesPerInch);
    // With 3 miles per inch and minTicSpace 0.25, the target is 0.75, the tick 1 and the inches
    // 1/3, so the interval is nearestEven(480) = 480 twips.
    const float inchesPerTick = float(layout.tick / milesPerInch);
    layout.intervalTwips = nearestEven(double(inchesPerTick) * kTwipsPerInch);
    // A milesPerInch of 0 makes the inches infinite, and a tick of 0 makes the interval 0. Both
    // end here, as do negative or NaN sizes.
    if (!std::isfinite(layout.intervalTwips) || layout.intervalTwips <= 0 || !(surfaceWidth >= 0) ||
        !(surfaceHeight >= 0)) {
        return std::nullopt;
    }
    // A 2000-twip surface holds floor(2000 / 480) = 4 intervals, and startX is nearestEven(80 / 2)
    // = 40.
    layout.count = long(std::floor(surfaceWidth / layout.intervalTwips));
    layout.barY = nearestEven(surfaceHeight / 2);
    layout.startX = nearestEven((surfaceWidth - layout.intervalTwips * double(layout.count)) / 2);
    layout.labelY = layout.barY + kLabelDrop;
    if (scaleText == OneInchEquals) {
        layout.title = "One inch = " + formatMilesPerInch(milesPerInch) + " miles";
    } else if (scaleText == ScaleOfMiles) {
        layout.title = "Scale of Miles";
    }
    layout.labels.reserve(std::size_t(layout.count) + 1);
    for (long i = 0; i <= layout.count; ++i) {
        layout.labels.push_back(formatGeneral(layout.tick * double(i)));
    }
    return layout;
}

}  // namespace tractview::output
