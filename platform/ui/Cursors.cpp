#include "platform/ui/Cursors.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace tractview::ui {

namespace {

constexpr int kSize = 32;

// Our cursors are drawn black on white with a white rim, so they show on
// dark and light maps alike.
class CursorCanvas {
  public:
    CursorCanvas() : image_(kSize, kSize, QImage::Format_ARGB32_Premultiplied) {
        image_.fill(Qt::transparent);
        painter_.begin(&image_);
        painter_.setRenderHint(QPainter::Antialiasing);
    }
    QPainter& painter() { return painter_; }
    QCursor cursor(int hotX, int hotY) {
        painter_.end();
        return QCursor(QPixmap::fromImage(image_), hotX, hotY);
    }

  private:
    QImage image_;
    QPainter painter_;
};

void drawMagnifier(QPainter& p, bool plus) {
    const QPointF centre(12, 12);
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Qt::white, 5));
    p.drawEllipse(centre, 9, 9);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(centre, 9, 9);
    p.drawLine(QPointF(8, 12), QPointF(16, 12));
    if (plus) {
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    }
}

// An arrow with its tip at (1, 1), for cursors that add a badge.
void drawPointer(QPainter& p) {
    const QPolygonF arrow({{1, 1}, {1, 18}, {5, 14}, {8, 21}, {11, 20}, {8, 13}, {13, 13}});
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
}

QCursor magnifierCursor(bool plus) {
    CursorCanvas canvas;
    drawMagnifier(canvas.painter(), plus);
    return canvas.cursor(12, 12);
}

QCursor identifyCursor() {
    CursorCanvas canvas;
    QPainter& p = canvas.painter();
    drawPointer(p);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(30, 80, 200));
    p.drawEllipse(QPointF(22, 22), 8, 8);
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPoint(QPointF(22, 18));
    p.drawLine(QPointF(22, 21.5), QPointF(22, 26.5));
    return canvas.cursor(1, 1);
}

QCursor hotLinkCursor() {
    CursorCanvas canvas;
    QPainter& p = canvas.painter();
    drawPointer(p);
    // a small camera: the hot link opens a photograph
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(17, 15, 6, 4));
    p.drawRoundedRect(QRectF(13, 18, 18, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(22, 24), 3.5, 3.5);
    return canvas.cursor(1, 1);
}

QCursor iconPointerCursor() {
    CursorCanvas canvas;
    QPainter& p = canvas.painter();
    p.setPen(QPen(Qt::white, 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 6, 20, 20));
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRectF(6, 6, 20, 20));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(13, 13, 6, 6));
    return canvas.cursor(16, 16);
}

}  // namespace

QCursor cursorForCode(int code) {
    switch (code) {
        case 2:
            return Qt::CrossCursor;
        case 3:
            return Qt::IBeamCursor;
        case cursor::IconPointer:
            return iconPointerCursor();
        case 5:
        case 15:
            return Qt::SizeAllCursor;
        case 6:
            return Qt::SizeBDiagCursor;
        case 7:
            return Qt::SizeVerCursor;
        case 8:
            return Qt::SizeFDiagCursor;
        case 9:
            return Qt::SizeHorCursor;
        case 10:
            return Qt::UpArrowCursor;
        case cursor::Hourglass:
            return Qt::WaitCursor;
        case 12:
            return Qt::ForbiddenCursor;
        case cursor::ArrowHourglass:
            return Qt::BusyCursor;
        case cursor::ArrowQuestion:
            return Qt::WhatsThisCursor;
        case cursor::ZoomIn:
            return magnifierCursor(true);
        case cursor::ZoomOut:
            return magnifierCursor(false);
        // Qt's own hand cursors follow the desktop's theme.
        case cursor::PanHand:
            return Qt::OpenHandCursor;
        case cursor::Panning:
            return Qt::ClosedHandCursor;
        case cursor::Identify:
            return identifyCursor();
        case cursor::HotLink:
            return hotLinkCursor();
        default:
            return Qt::ArrowCursor;
    }
}

}  // namespace tractview::ui
