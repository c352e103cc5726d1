/*
 * Decides whether the saved extent differs enough from the current one to swap them.
 */
#include "viewer/core/ExtentHistory.h"

namespace tractview::core {

bool shouldSwapExtents(const mapcomponent::Rectangle& current,
                       const mapcomponent::Rectangle& previous) {
    return current.top != previous.top ||
           (current.width() != previous.width() && current.height() != previous.height());
}

}  // namespace tractview::core
