/*
 * Keeps a drawing in an image sized to the widget in device pixels and copies it onto the widget
 * when it paints. picture() is the one place that allocates that image, so a first call or a size
 * change yields a fresh image filled with the back colour. Twips sizes go through the platform's
 * twips conversions.
 */
#include "viewer/output/PictureBox.h"

#include <QPainter>
#include <cmath>

#include "platform/ui/Twips.h"

namespace tractview::output {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setBackColor(const QColor& color) {
    backColor_ = color;
    // A new back colour wipes whatever was drawn.
    clear();
}

double PictureBox::widthTwips() const {
    return tractview::ui::pixelsToTwipsX(width());
}

double PictureBox::heightTwips() const {
    return tractview::ui::pixelsToTwipsY(height());
}

void PictureBox::resizeTwips(double width, double height) {
    resize(int(std::lround(tractview::ui::twipsToPixelsX(width))),
           int(std::lround(tractview::ui::twipsToPixelsY(height))));
}

double PictureBox::twipsPerPixelX() const {
    return tractview::ui::pixelsToTwipsX(1);
}

double PictureBox::twipsPerPixelY() const {
    return tractview::ui::pixelsToTwipsY(1);
}

QImage& PictureBox::picture() {
    const qreal ratio = devicePixelRatioF();
    // Device pixels, at least 1 by 1: a 100 by 50 box at ratio 2 needs 200 by 100, and a 0 by 0
    // box still gets a 1 by 1 image.
    const QSize pixels = (QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1));
    if (picture_.size() != pixels) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(backColor_);
    }
    return picture_;
}

void PictureBox::clear() {
    picture().fill(backColor_);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture());
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    picture();  // a new size starts from a clear picture
}

}  // namespace tractview::output
