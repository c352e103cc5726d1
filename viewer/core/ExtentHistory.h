// Zoom to the previous view: one saved extent, swapped with the current one.
#pragma once

#include "viewer/mapcomponent/Geometry.h"

namespace tractview::core {

// Whether the previous extent differs enough from the current one to swap them:
// another top, or both another width and another height.
bool shouldSwapExtents(const mapcomponent::Rectangle& current,
                       const mapcomponent::Rectangle& previous);

}  // namespace tractview::core
