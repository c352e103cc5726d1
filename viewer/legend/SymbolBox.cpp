/*
 * Keeps a picture image over a background colour and paints the composed result through
 * rendered(), so painting and any caller of rendered() see the same image. Each setter calls
 * update() to repaint. The mouse handlers only forward the button and the global position as
 * signals, leaving their meaning to the owner.
 */
#include "viewer/legend/SymbolBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace legend {

SymbolBox::SymbolBox(QWidget* parent) : QWidget(parent) {
    clearPicture();
}

void SymbolBox::setBackColor(const QColor& color) {
    backColor_ = color;
    update();
}

void SymbolBox::setBorder(bool border) {
    border_ = border;
    update();
}

void SymbolBox::clearPicture() {
    // expandedTo keeps the image at least 1 x 1, so a box with no size yet still gets an image.
    picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    picture_.fill(Qt::transparent);
    update();
}

void SymbolBox::setPicture(const QImage& picture) {
    // A fixed format lets painters draw into picture() directly.
    picture_ = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    update();
}

QImage SymbolBox::rendered() const {
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(backColor_);
    QPainter painter(&image);
    painter.drawImage(0, 0, picture_);
    if (border_) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        // Width and height less one keep the border inside the image.
        painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
    }
    return image;
}

void SymbolBox::paintEvent(QPaintEvent*) {
    // The image is drawn unscaled at the top-left corner, so a larger picture is clipped.
    QPainter(this).drawImage(0, 0, rendered());
}

void SymbolBox::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->button());
}

void SymbolBox::mouseMoveEvent(QMouseEvent* event) {
    emit moved(event->globalPosition().toPoint());
}

void SymbolBox::mouseReleaseEvent(QMouseEvent* event) {
    emit released(event->button(), event->globalPosition().toPoint());
}

void SymbolBox::mouseDoubleClickEvent(QMouseEvent*) {
    emit doubleClicked();
}

}  // namespace legend
