#pragma once

#include <QImage>

namespace legend {

// The 16 x 15 picture shown instead of a single symbol for a layer drawn by values or
// classes: three coloured class swatches.
QImage rendererIcon();

}  // namespace legend
