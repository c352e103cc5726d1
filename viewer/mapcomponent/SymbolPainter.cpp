/*
 * Turns a Symbol into the Qt tools for one kind of shape. Two tables map the numbered fill and
 * line styles to Qt patterns, falling back to solid. drawMarker paints a point symbol once into a
 * small transparent square image. The SymbolPainter constructor chooses a marker, a pen or a brush
 * with a pen from the shape type. The scale multiplies every pixel size.
 */
#include "viewer/mapcomponent/SymbolPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

// Indexed by the fill style number; a negative value or one above 10 gives solid instead of
// reading past the table, and style 8 gives Dense5Pattern, the lightest grey.
Qt::BrushStyle fillPattern(int fillStyle) {
    static constexpr Qt::BrushStyle patterns[] = {
        Qt::SolidPattern,  Qt::NoBrush,       Qt::HorPattern,    Qt::VerPattern,
        Qt::BDiagPattern,  Qt::FDiagPattern,  Qt::CrossPattern,  Qt::DiagCrossPattern,
        Qt::Dense5Pattern, Qt::Dense4Pattern, Qt::Dense3Pattern,
    };
    return fillStyle >= 0 && fillStyle < int(std::size(patterns)) ? patterns[fillStyle]
                                                                  : Qt::SolidPattern;
}

// A style outside 0 to 4, such as 5 or -1, draws solid.
Qt::PenStyle lineStyle(int style) {
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                              Qt::DashDotLine, Qt::DashDotDotLine};
    return style >= 0 && style < int(std::size(styles)) ? styles[style] : Qt::SolidLine;
}

namespace {

// A map pin for the character fonts that Linux lacks (the find dialog's pin).
QPainterPath pinGlyph(double size) {
    QPainterPath pin;
    // The head is a circle of radius 0.22 × size centred 0.25 × size above the origin, and the
    // point reaches 0.45 × size below it; size 20 gives r 4.4 at y -5 and the tip at y 9.
    const double r = size * 0.22;
    pin.addEllipse(QPointF(0, -size * 0.25), r, r);
    pin.moveTo(-r * 0.6, -size * 0.2);
    pin.lineTo(0, size * 0.45);
    pin.lineTo(r * 0.6, -size * 0.2);
    pin.closeSubpath();
    return pin;
}

QImage drawMarker(const Symbol& s, double scale, bool antialiased) {
    // Size 0 takes the default; the clamp keeps the drawn size between 1 and 512 pixels, so size 7
    // at scale 2 draws 14 pixels.
    const double given = s.size > 0 ? s.size : kDefaultMarkerSize;
    const double size = std::clamp(given * scale, 1.0, 512.0);
    const QColor color = toQColor(s.color);
    QFont font = s.font;
    if (s.style == 4) {
        font.setPointSizeF(std::clamp(s.size * scale, 1.0, 512.0));
    }
    // A margin of 1.5 times the size plus 2 leaves room for a rotated square, whose diagonal is
    // about 1.41 times its side, and for the pen. Size 14 gives an extent of 23 and a side of 23,
    // while an extent of 24 would round up to 25.
    const double extent = s.style == 4 ? QFontMetricsF(font).height() * 1.5 + 2 : size * 1.5 + 2;
    const int side = int(std::ceil(extent)) | 1;  // odd, so the centre is a pixel
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, antialiased);
    // Moves the origin to the middle of the centre pixel, 11.5 for a side of 23.
    p.translate(side / 2 + 0.5, side / 2 + 0.5);
    // Qt rotates clockwise on its downward y axis, so the angle is negated to give the
    // counter-clockwise degrees that Symbol uses.
    p.rotate(-s.rotation);
    // The pen width grows with the scale, and both pen and brush use the symbol colour, so
    // outlines keep their weight at higher scales.
    p.setPen(QPen(color, std::max(1.0, scale)));
    p.setBrush(color);
    const double h = size / 2;
    switch (s.style) {
        case 1:
            p.drawRect(QRectF(-h, -h, size, size));
            break;
        case 2:
            p.drawPolygon(QPolygonF({QPointF(0, -h), QPointF(h, h), QPointF(-h, h)}));
            break;
        case 3:
            p.drawLine(QPointF(-h, 0), QPointF(h, 0));
            p.drawLine(QPointF(0, -h), QPointF(0, h));
            break;
        case 4: {
            // Only this one font and character pair is replaced by the drawn pin, which is sized
            // to the font's line height.
            if (s.font.family().compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0 &&
                s.characterIndex == 88) {
                p.drawPath(pinGlyph(QFontMetricsF(font).height()));
                break;
            }
            p.setFont(font);
            // A character code of the font: any code of the basic multilingual plane,
            // since Unicode fonts hold their symbols above 255.
            const QChar code(char16_t(std::clamp(s.characterIndex, 0, 0xFFFF)));
            // A lone surrogate is not a character on its own, so a space is drawn in its place.
            const QString text(code.isSurrogate() ? QChar(u' ') : code);
            const QRectF box = QFontMetricsF(font).boundingRect(text);
            // Offsets by the glyph box's centre, so the glyph sits centred on the point: a box
            // centred at (3, -5) is drawn from (-3, 5).
            p.drawText(QPointF(-box.center().x(), -box.center().y()), text);
            break;
        }
        default:
            // Style 0 and any unknown style draw a circle.
            p.drawEllipse(QPointF(0, 0), h, h);
            break;
    }
    return image;
}

}  // namespace

SymbolPainter::SymbolPainter(const Symbol& s, int shapeType, double scale, bool antialiased) {
    const QColor color = toQColor(s.color);
    // The dot colour starts as the fill colour. Point painters return with only this and the
    // marker set.
    dot_ = color;
    if (shapeType == PointShape) {
        marker_ = drawMarker(s, scale, antialiased);
        return;
    }
    // The size is clamped to 1 to 100 before scaling, so a size of 0 draws 1 pixel wide and size 3
    // at scale 2 draws 6.
    const double width = std::clamp(s.size, 1.0, 100.0) * scale;
    // A line symbol on a polygon layer draws only its outline, with no fill.
    if (shapeType == LineShape || s.SymbolType == LineSymbol) {
        pen_ = QPen(color, std::max(width, 1.0), lineStyle(s.style), Qt::RoundCap, Qt::RoundJoin);
        brush_ = Qt::NoBrush;
        return;
    }
    // Polygons: fill symbols by style; any other symbol fills solid.
    const int fill = s.SymbolType == FillSymbol ? s.style : 0;
    brush_ = QBrush(color, fillPattern(fill));
    if (s.outline) {
        pen_ = QPen(toQColor(s.outlineColor), std::max(scale, 1.0));
        // A transparent fill shows only the outline, so a polygon smaller than a pixel takes the
        // outline colour.
        if (fill == 1) {
            dot_ = toQColor(s.outlineColor);
        }
    } else {
        pen_ = Qt::NoPen;
    }
}

}  // namespace mapcomponent
