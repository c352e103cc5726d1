// Child controls are placed in twips; the pixel geometry is derived from them, and the
// twips are kept so that positions read back exactly as they were set.
#pragma once

#include <QRectF>

class QWidget;

namespace legend {

void placeTwips(QWidget* widget, const QRectF& twips);
QRectF twipsRect(const QWidget* widget);

}  // namespace legend
