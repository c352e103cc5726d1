#include "viewer/core/ScaleRange.h"

#include "viewer/core/Theme.h"

namespace tractview::core {

bool isDrawnAtScale(const Theme& theme, const mapcomponent::Rectangle& current,
                    const mapcomponent::Rectangle& full) {
    if (!theme.Visible) {
        return false;
    }
    if (theme.MaxScaleFactor == 1.0f && theme.MinScaleFactor == 0.001f) {
        return true;
    }
    // A map without a full extent has no ratio; the range test then fails.
    const float rw = float(current.width() / full.width());
    const float rh = float(current.height() / full.height());
    return theme.MinScaleFactor <= rw && rw <= theme.MaxScaleFactor && theme.MinScaleFactor <= rh &&
           rh <= theme.MaxScaleFactor;
}

}  // namespace tractview::core
