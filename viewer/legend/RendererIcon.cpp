/*
 * Paints the renderer icon on white: three swatches stacked 5 pixels apart, filled red, green and
 * blue, each followed by a black line.
 */
#include "viewer/legend/RendererIcon.h"

#include <QPainter>

namespace legend {

QImage rendererIcon() {
    QImage icon(16, 15, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setPen(Qt::black);
    const QColor swatches[] = {QColor(220, 40, 40), QColor(40, 160, 40), QColor(40, 80, 220)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(swatches[i]);
        // Row i's swatch starts at y = 1 + 5i and its line lies at y = 2 + 5i; for i = 2 these are
        // 11 and 12.
        painter.drawRect(1, 1 + i * 5, 5, 3);
        painter.drawLine(8, 2 + i * 5, 14, 2 + i * 5);
    }
    return icon;
}

}  // namespace legend
