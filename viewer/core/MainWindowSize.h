// Sizes of the main window that depend on the screen and the toolbar, apart from the window.
#pragma once

#include <QSize>

class QToolBar;

namespace tractview::core {

// The size of the main window at a first start: the designed size, grown in its own
// proportions to about two thirds of a larger screen's free area; never smaller than
// the designed size.
QSize firstStartSize(QSize designed, QSize available);

// Shrinks the toolbar's icons (from 24 pixels down to 16) until every button fits in
// width pixels, so none hides behind the overflow arrow at the designed window size.
void fitToolbar(QToolBar& toolbar, int width);

}  // namespace tractview::core
