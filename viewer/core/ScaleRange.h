// Whether a layer is drawn at the current extent: its scale factors are
// fractions of the map's full extent.
#pragma once

#include "viewer/mapcomponent/Geometry.h"

namespace tractview::core {

struct Theme;

// False when the record is switched off. The defaults (1 and 0.001) draw at every
// scale; otherwise both the width and height ratios of the current to the full
// extent, in single precision, must lie within [MinScaleFactor, MaxScaleFactor].
bool isDrawnAtScale(const Theme& theme, const mapcomponent::Rectangle& current,
                    const mapcomponent::Rectangle& full);

}  // namespace tractview::core
