/*
 * Draws a database drum into transparent pixmaps at 32 and 16 pixels and puts both into one QIcon,
 * so Qt can pick the size that fits.
 */
#include "controls/projpick/DatabaseIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tractview::projpick {

namespace {

// Every measure scales with size. At 32 the margin is 4, width 24, rim 8, top 2 and bottom 32 - 2
// - 8 = 22. The pen is 1.5 wide at 32 and above, and 1.0 below that.
QPixmap drawDatabase(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 60, 110), size >= 32 ? 1.5 : 1.0));

    const qreal margin = size / 8.0;
    const qreal width = size - 2 * margin;
    const qreal rim = size / 4.0;  // height of the elliptic top and bottom
    const qreal top = margin / 2;
    const qreal bottom = size - margin / 2 - rim;

    // The outline runs down the left side, around the lower half of the bottom ellipse and up the
    // right side, and is then filled. The top ellipse is drawn last in a lighter colour so that it
    // covers the drum's upper edge.
    QPainterPath drum;
    drum.moveTo(margin, top + rim / 2);
    drum.lineTo(margin, bottom + rim / 2);
    drum.arcTo(margin, bottom, width, rim, 180, 180);
    drum.lineTo(margin + width, top + rim / 2);
    painter.setBrush(QColor(110, 150, 210));
    painter.drawPath(drum);

    // The bands between the stacked disks.
    painter.setBrush(Qt::NoBrush);
    // Bands step by a third of the distance from top to bottom and stop before the bottom rim.
    for (qreal band = top + (bottom - top) / 3; band < bottom; band += (bottom - top) / 3) {
        // drawArc takes sixteenths of a degree, so this draws the lower half of each band's
        // ellipse.
        painter.drawArc(QRectF(margin, band, width, rim), 180 * 16, 180 * 16);
    }
    painter.setBrush(QColor(170, 200, 240));
    painter.drawEllipse(QRectF(margin, top, width, rim));
    return picture;
}

}  // namespace

QIcon databaseIcon() {
    QIcon icon;
    icon.addPixmap(drawDatabase(32));
    icon.addPixmap(drawDatabase(16));
    return icon;
}

}  // namespace tractview::projpick
