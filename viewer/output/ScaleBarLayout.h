// Where the parts of a scale of miles go on a surface, in twips.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tractview::output {

struct ScaleBarLayout {
    double milesPerInch = 0;
    double tick = 0;           // miles per interval
    double intervalTwips = 0;  // L
    long count = 0;            // n: intervals that fit on the surface
    double barY = 0;
    double startX = 0;  // x0: the bar is centred
    double labelY = 0;
    std::string title;                // empty when no title is drawn
    std::vector<std::string> labels;  // count + 1 texts: 0, tick, 2 * tick, ...

    // The left edge of label i of the given width: the first starts at the bar's
    // start, the last ends at the bar's end, the others are centred on their tick.
    double labelLeft(long i, double textWidth) const;
};

enum ScaleTextStyle : int { NoScaleText = 0, OneInchEquals = 1, ScaleOfMiles = 2 };

// The layout for a surface of the given size, or nothing when the numbers cannot
// make a bar (no miles per inch, an interval of no length).
std::optional<ScaleBarLayout> layoutScaleBar(double milesPerInch, double minTicSpace,
                                             double surfaceWidth, double surfaceHeight,
                                             int scaleText);

}  // namespace tractview::output
