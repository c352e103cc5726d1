/*
 * Computes screen-dependent sizes: the window size at a first start, and a toolbar icon size that
 * fits a width.
 */
#include "viewer/core/MainWindowSize.h"

#include <QToolBar>
#include <algorithm>
#include <cmath>

namespace tractview::core {

QSize firstStartSize(QSize designed, QSize available) {
    constexpr double kScreenShare = 2.0 / 3.0;
    // An empty size would divide by zero below.
    if (designed.isEmpty()) {
        return designed;
    }
    // Designed 800x600 on 1920x1080 gives min(1.6, 1.2) = 1.2, so the window is 960x720.
    const double grow = std::min(kScreenShare * available.width() / designed.width(),
                                 kScreenShare * available.height() / designed.height());
    // Written negated so that a NaN also keeps the designed size.
    if (!(grow > 1.0)) {
        return designed;
    }
    return QSize(int(std::lround(designed.width() * grow)),
                 int(std::lround(designed.height() * grow)));
}

void fitToolbar(QToolBar& toolbar, int width) {
    constexpr int kLargest = 24, kSmallest = 16;
    // Tries 24, 22, 20, 18 and 16 in turn; when none fits, the icons stay at 16.
    for (int side = kLargest; side >= kSmallest; side -= 2) {
        toolbar.setIconSize(QSize(side, side));
        if (toolbar.sizeHint().width() <= width) {
            return;
        }
    }
}

}  // namespace tractview::core
