/*
 * Draws a map symbol into a SymbolBox's picture according to its type. A marker becomes a shape or
 * font character on white, a line becomes a zigzag polyline, and a fill becomes the box's
 * background colour with a border. Shapes go through TwipsPainter, which scales the picture so
 * that coordinates run over the box's twips, so the fractions below are fractions of the twips
 * width W and height H. No symbol is treated as a fill of style 0 in kMagenta.
 */
#include "viewer/legend/SymbolDrawing.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/TwipsPlacement.h"

namespace legend {

using mapcomponent::Symbol;

namespace {

constexpr mapcomponent::Color kMagenta = 0x00FF00FF;

enum MarkerStyle { Circle = 0, Square = 1, Triangle = 2, Cross = 3, Character = 4 };
// A fill of this style leaves the box's background colour as it was.
constexpr int kTransparentFill = 1;

// Nearest integer, halves to the even neighbour (the default rounding mode).
double roundEven(double value) {
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value);
}

// A painter over the box's picture whose coordinates are the box's twips.
class TwipsPainter {
  public:
    explicit TwipsPainter(SymbolBox& box) : painter_(&box.picture()) {
        const QRectF twips = twipsRect(&box);
        // A box with no stored twips falls back to its pixel size, giving a scale of 1.
        width_ = twips.width() > 0 ? twips.width() : box.width();
        height_ = twips.height() > 0 ? twips.height() : box.height();
        painter_.setRenderHint(QPainter::Antialiasing, false);
        // For a picture 24 pixels wide over 370 twips, x is scaled by 24/370.
        painter_.scale(box.picture().width() / width_, box.picture().height() / height_);
    }
    QPainter& operator*() { return painter_; }
    QPainter* operator->() { return &painter_; }
    double W() const { return width_; }
    double H() const { return height_; }

  private:
    QPainter painter_;
    double width_;
    double height_;
};

// A cosmetic pen keeps outlines one pixel wide whatever the twips scale.
QPen thinPen(const QColor& color) {
    return QPen(color, 0);
}

void drawCharacter(SymbolBox& box, const Symbol& symbol, const QColor& color) {
    QPainter painter(&box.picture());
    QFont font = symbol.font;
    if (symbol.size > 0)
        font.setPointSizeF(symbol.size);
    painter.setFont(font);
    painter.setPen(color);
    // The character the map draws: codes past the ANSI range are Unicode, as the map reads them.
    const QString text(QChar(char16_t(std::clamp(symbol.characterIndex, 0, 0xFFFF))));
    const QFontMetricsF metrics(font, &box.picture());
    // Character placement is in pixels, not twips: centred by the advance across and by the font
    // height down, with the baseline at y plus the ascent.
    const double x = box.picture().width() / 2.0 - metrics.horizontalAdvance(text) / 2.0;
    const double y = box.picture().height() / 2.0 - metrics.height() / 2.0;
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

void drawMarker(SymbolBox& box, const Symbol& symbol, const QColor& color) {
    // The picture persists between draws, so it is cleared first.
    box.clearPicture();
    box.setBackColor(Qt::white);
    box.setBorder(false);
    if (symbol.style == Character) {
        drawCharacter(box, symbol, color);
        return;
    }
    TwipsPainter p(box);
    const double W = p.W();
    const double H = p.H();
    p->setPen(thinPen(color));
    p->setBrush(color);
    switch (symbol.style) {
        case Circle: {
            const double cx = roundEven(W / 2);
            const double cy = roundEven(H / 2);
            // The radius is 0.3 of the centre x. For W = 370, cx = 185 and r = roundEven(55.5) =
            // 56.
            const double r = roundEven(0.3 * cx);
            p->drawEllipse(QPointF(cx, cy), r, r);
            break;
        }
        case Square: {
            // For H = 255, s = roundEven(38.25) = 38, so the square is 76 twips across, filled in
            // colour and then outlined in black.
            const double s = roundEven(0.15 * H);
            const QRectF square(QPointF(W / 2 - s, H / 2 - s), QPointF(W / 2 + s, H / 2 + s));
            p->drawRect(square);
            p->setPen(thinPen(Qt::black));
            p->setBrush(Qt::NoBrush);
            p->drawRect(square);
            break;
        }
        case Triangle: {
            // For H = 255, d = 64. The apex is at the top centre and the base lies 64 twips above
            // the bottom.
            const double d = roundEven(0.25 * H);
            p->drawLine(QPointF(W / 2, d), QPointF(W - d, H - d));
            p->drawLine(QPointF(W - d, H - d), QPointF(d, H - d));
            p->drawLine(QPointF(d, H - d), QPointF(W / 2, d));
            break;
        }
        case Cross: {
            const double d = roundEven(0.25 * H);
            p->drawLine(QPointF(W / 2 - d, H / 2), QPointF(W / 2 + d, H / 2));
            p->drawLine(QPointF(W / 2, H / 2 - d), QPointF(W / 2, H / 2 + d));
            break;
        }
        default:
            break;
    }
}

void drawLine(SymbolBox& box, const Symbol& symbol, const QColor& color) {
    box.setBackColor(Qt::white);
    box.clearPicture();
    box.setBorder(false);
    TwipsPainter p(box);
    const double W = p.W();
    const double H = p.H();
    // The size is a width in pixels: a cosmetic pen keeps it so under the twips scale.
    QPen pen(color, symbol.size > 0 ? symbol.size : 1);
    pen.setCosmetic(true);
    p->setPen(pen);
    // The line runs from bottom-left to top-right, kinking through two inner points.
    const QPointF points[] = {{0, H}, {0.45 * W, 0.3 * H}, {0.55 * W, 0.7 * H}, {W, 0}};
    p->drawPolyline(points, 4);
}

void drawFill(SymbolBox& box, int style, const QColor& color) {
    box.clearPicture();
    // Nothing is painted: the cleared picture lets the background colour and the border show.
    if (style != kTransparentFill)
        box.setBackColor(color);
    box.setBorder(true);
}

}  // namespace

void drawSymbol(SymbolBox& box, const Symbol* symbol) {
    const QColor color = mapcomponent::toQColor(symbol ? symbol->color : kMagenta);
    const int type = symbol ? symbol->SymbolType : mapcomponent::FillSymbol;
    switch (type) {
        case mapcomponent::MarkerSymbol:
            drawMarker(box, *symbol, color);
            break;
        case mapcomponent::LineSymbol:
            drawLine(box, *symbol, color);
            break;
        case mapcomponent::FillSymbol:
            drawFill(box, symbol ? symbol->style : 0, color);
            break;
        // Other symbol types leave the box as it was.
        default:
            break;
    }
}

}  // namespace legend
