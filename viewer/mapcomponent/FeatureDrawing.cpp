/*
 * Draws stored features, labels and single host shapes onto a QPainter in pixel space.
 * featuresInView collects candidates from the store's spatial index. drawFeatures walks them in
 * feature order: it asks the chooser for each feature's symbol, and SymbolCache resets pen and
 * brush only when that symbol changes. Points become marker images, sub-pixel features become one
 * dot, lines become polylines, and polygons become odd-even paths. Geometry is clipped to the view
 * plus a margin only when a feature reaches past the fixed-point-safe range. Every feature loop
 * calls ctx.tick() first, so a cancelled pass stops part-way.
 */
#include "viewer/mapcomponent/FeatureDrawing.h"

#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <memory>

#include "viewer/mapcomponent/SymbolPainter.h"

namespace mapcomponent {

namespace {

// Pixel coordinates beyond this are clipped: Qt's rasteriser works in fixed point.
constexpr double kSafePixels = 1 << 20;
// The clip rectangle reaches this many pixels past each view edge, so the edges that clipping
// creates lie off screen rather than along the view border.
constexpr double kClipMargin = 64;

// Pixel bounds with x0, y0 the low corner and x1, y1 the high; a point is inside when x0 <= x <=
// x1 and y0 <= y <= y1.
struct ClipRect {
    double x0, y0, x1, y1;
};

// Sutherland-Hodgman against one edge at a time.
QPolygonF clipRing(const QPolygonF& ring, const ClipRect& r) {
    // Each pass clips the previous pass's output against one edge; an empty result ends the loop
    // early.
    QPolygonF current = ring;
    for (int edge = 0; edge < 4 && !current.isEmpty(); ++edge) {
        // Edge order: 0 is x >= x0, 1 is x <= x1, 2 is y >= y0, 3 is y <= y1.
        auto inside = [&](const QPointF& p) {
            switch (edge) {
                case 0:
                    return p.x() >= r.x0;
                case 1:
                    return p.x() <= r.x1;
                case 2:
                    return p.y() >= r.y0;
                default:
                    return p.y() <= r.y1;
            }
        };
        // Called only when a and b lie on opposite sides of the edge, so the divisor is not zero.
        // Example on edge 0 with x0 = 0: a = (-10, 5), b = (10, 5) gives t = 0.5 and the point (0,
        // 5).
        auto cut = [&](const QPointF& a, const QPointF& b) {
            const double t = edge == 0   ? (r.x0 - a.x()) / (b.x() - a.x())
                             : edge == 1 ? (r.x1 - a.x()) / (b.x() - a.x())
                             : edge == 2 ? (r.y0 - a.y()) / (b.y() - a.y())
                                         : (r.y1 - a.y()) / (b.y() - a.y());
            return a + (b - a) * t;
        };
        QPolygonF next;
        for (int i = 0; i < current.size(); ++i) {
            const QPointF& a = current[i];
            // The modulo pairs the last vertex with the first, so the ring is clipped as closed
            // even when it does not repeat its first point.
            const QPointF& b = current[(i + 1) % current.size()];
            // Going from a to b: in to in keeps b; out to in adds the crossing, then b; in to out
            // adds only the crossing; out to out adds nothing.
            if (inside(b)) {
                if (!inside(a)) {
                    next << cut(a, b);
                }
                next << b;
            } else if (inside(a)) {
                next << cut(a, b);
            }
        }
        current = next;
    }
    return current;
}

// Liang-Barsky: the part of segment ab inside r, if any.
bool clipSegment(QPointF& a, QPointF& b, const ClipRect& r) {
    // The segment is a + t(b - a) for t in [0, 1]; each edge can only narrow [t0, t1].
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() - r.x0, r.x1 - a.x(), a.y() - r.y0, r.y1 - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A zero p means the segment runs parallel to this edge, so it is either wholly on the
        // inner side or wholly outside (q < 0).
        if (p[i] == 0) {
            if (q[i] < 0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        // A negative p means the segment enters across this edge, so t raises t0; a positive p
        // means it leaves, so t lowers t1. Example: a = (-10, 0), b = (10, 0), x0 = 0 gives p =
        // -20, q = -10, t0 = 0.5, start (0, 0).
        if (p[i] < 0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // start is computed before b is overwritten because both are measured from the original a.
    const QPointF start = a + QPointF(dx, dy) * t0;
    b = a + QPointF(dx, dy) * t1;
    a = start;
    return true;
}

// Pixels of one part, dropping vertices within half a pixel of the last one kept.
void toPixels(const FeatureStore& store, std::uint32_t part, const MapView& view, QPolygonF& out) {
    out.clear();
    const double* xy = store.xy();
    const std::uint32_t begin = store.pointBegin(part), end = store.pointEnd(part);
    for (std::uint32_t i = begin; i < end; ++i) {
        const QPointF p = view.toPixel(xy[2 * i], xy[2 * i + 1]);
        // The i + 1 < end test always keeps a part's last vertex, so line ends and ring closures
        // survive. Example: (10, 10), (10.3, 10.2), (12, 10) drops the middle vertex.
        if (!out.isEmpty() && i + 1 < end && std::abs(p.x() - out.last().x()) < 0.5 &&
            std::abs(p.y() - out.last().y()) < 0.5) {
            continue;
        }
        out << p;
    }
}

// For an 800×600 view this gives (-64, -64) to (864, 664).
ClipRect clipRectOf(const MapView& view) {
    return {-kClipMargin, -kClipMargin, view.size().width() + kClipMargin,
            view.size().height() + kClipMargin};
}

// Unclipped lines go out as one polyline. Clipped ones go segment by segment, because clipping can
// split a line into separate pieces.
void drawLine(QPainter& painter, const QPolygonF& line, bool clip, const ClipRect& r) {
    if (!clip) {
        painter.drawPolyline(line);
        return;
    }
    for (int i = 0; i + 1 < line.size(); ++i) {
        QPointF a = line[i], b = line[i + 1];
        if (clipSegment(a, b, r)) {
            painter.drawLine(a, b);
        }
    }
}

// Holds the painter state for the symbol last used, so that runs of features with one
// symbol set it once.
class SymbolCache {
  public:
    SymbolCache(DrawContext& ctx, int shapeType) : ctx_(ctx), shapeType_(shapeType) {}
    // Compares symbols by address only, so two equal symbols at different addresses each rebuild
    // the painter. The symbol must not be null, since current_ is dereferenced.
    const SymbolPainter& use(const Symbol* symbol) {
        if (symbol != last_) {
            last_ = symbol;
            // Pen and brush are set on the painter only here, so nothing else may change them
            // between calls during a pass.
            current_ = std::make_unique<SymbolPainter>(*symbol, shapeType_, ctx_.symbolScale,
                                                       ctx_.antialiased);
            ctx_.painter.setPen(current_->pen());
            ctx_.painter.setBrush(current_->brush());
        }
        return *current_;
    }

  private:
    DrawContext& ctx_;
    int shapeType_;
    const Symbol* last_ = nullptr;
    std::unique_ptr<SymbolPainter> current_;
};

void drawPoints(QPainter& painter, const QImage& marker, const QPolygonF& points) {
    // Integer halves of the marker size combined with a floored point keep the image on whole
    // pixels. Example: a 9×9 marker at (100.7, 50.2) is drawn at (96, 46).
    const QPointF offset(marker.width() / 2, marker.height() / 2);
    for (const QPointF& p : points) {
        painter.drawImage(QPointF(std::floor(p.x()), std::floor(p.y())) - offset, marker);
    }
}

}  // namespace

// The index reports features whose boxes meet the view's box. The callback returns true to keep
// searching.
std::vector<std::uint32_t> featuresInView(const FeatureStore& store, const MapView& view) {
    std::vector<std::uint32_t> features;
    store.index().search(toBox(view.extent()), [&](std::uint32_t f, const Box&) {
        features.push_back(f);
        return true;
    });
    // Sorting restores feature order, so later features paint over earlier ones regardless of
    // index order.
    std::sort(features.begin(), features.end());
    return features;
}

void drawFeatures(DrawContext& ctx, const FeatureStore& store,
                  const std::vector<std::uint32_t>& features, const SymbolChooser& chooser) {
    QPainter& painter = ctx.painter;
    // Set once for the pass; SymbolCache only sets pen and brush.
    painter.setRenderHint(QPainter::Antialiasing, ctx.antialiased);
    const MapView& view = ctx.view;
    const ClipRect clip = clipRectOf(view);
    SymbolCache symbols(ctx, store.shapeType());
    const Box viewBox = toBox(view.extent());
    QPolygonF pixels;
    QPainterPath path;
    for (std::uint32_t f : features) {
        if (!ctx.tick()) {
            return;
        }
        // Re-checked here because callers such as FeatureLayer::drawFeatures pass their own lists,
        // not only those from featuresInView.
        if (f >= store.featureCount() || !store.hasGeometry(f) ||
            !store.box(f).intersects(viewBox)) {
            continue;
        }
        // The chooser is asked before tick-free work, so a null symbol skips the feature at the
        // cost of one counted tick.
        const Symbol* symbol = chooser(f);
        if (symbol == nullptr) {
            continue;
        }
        const SymbolPainter& sp = symbols.use(symbol);
        const Box& box = store.box(f);
        // Takes minX with maxY as lo and maxX with minY as hi; the size test below and the clip
        // test treat lo as the top-left pixel and hi as the bottom-right.
        const QPointF lo = view.toPixel(box.minX, box.maxY);
        const QPointF hi = view.toPixel(box.maxX, box.minY);
        // Each part is one point, so only its first vertex is used. Points skip the sub-pixel test
        // because their box is a single location.
        if (store.shapeType() == PointShape) {
            pixels.clear();
            for (std::uint32_t part = store.partBegin(f); part < store.partEnd(f); ++part) {
                const double* p = store.xy() + 2 * store.pointBegin(part);
                pixels << view.toPixel(p[0], p[1]);
            }
            drawPoints(painter, sp.marker(), pixels);
            continue;
        }
        // Example: a polygon whose box spans 0.4 × 0.6 pixels becomes one pixel at the floor of
        // lo, in the symbol's dot colour.
        if (hi.x() - lo.x() < 1 && hi.y() - lo.y() < 1) {
            // Sub-pixel feature: one dot keeps it visible at small scales.
            painter.fillRect(QRectF(std::floor(lo.x()), std::floor(lo.y()), 1, 1), sp.dotColor());
            continue;
        }
        // Clipping runs only when a box corner lies beyond ±1,048,576 pixels; other geometry goes
        // to the painter unclipped.
        const bool needsClip = lo.x() < -kSafePixels || lo.y() < -kSafePixels ||
                               hi.x() > kSafePixels || hi.y() > kSafePixels;
        if (store.shapeType() == LineShape) {
            for (std::uint32_t part = store.partBegin(f); part < store.partEnd(f); ++part) {
                toPixels(store, part, view, pixels);
                drawLine(painter, pixels, needsClip, clip);
            }
            continue;
        }
        // All rings of a feature share one path under odd-even fill, so inner rings leave holes;
        // closeSubpath ends each ring.
        path.clear();
        path.setFillRule(Qt::OddEvenFill);
        for (std::uint32_t part = store.partBegin(f); part < store.partEnd(f); ++part) {
            toPixels(store, part, view, pixels);
            // A ring wholly outside the clip rectangle becomes empty and adds nothing.
            path.addPolygon(needsClip ? clipRing(pixels, clip) : pixels);
            path.closeSubpath();
        }
        painter.drawPath(path);
    }
}

void drawLabels(DrawContext& ctx, const FeatureStore& store,
                const std::vector<std::uint32_t>& features, const LabelRenderer& labels) {
    // A field the store lacks means no labels at all.
    const int field = store.fieldIndex(labels.Field);
    if (field < 0) {
        return;
    }
    const std::vector<QVariant>& values = store.column(field);
    QPainter& painter = ctx.painter;
    QFont font = labels.symbol().font;
    // Fonts sized in points grow with symbolScale; a pixel-sized font reports a point size of -1
    // and is left as it is.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * ctx.symbolScale);
    }
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QColor color = toQColor(labels.symbol().color);
    // With allowDuplicates false, only the first feature in feature order with a given text is
    // labelled. Texts are recorded even when duplicates are allowed.
    QSet<QString> drawn;
    for (std::uint32_t f : features) {
        if (!ctx.tick()) {
            return;
        }
        if (f >= values.size() || !store.hasGeometry(f)) {
            continue;
        }
        const QString text = values[f].toString().trimmed();
        if (text.isEmpty() || (!labels.allowDuplicates && drawn.contains(text))) {
            continue;
        }
        drawn.insert(text);
        const Point at = store.labelPoint(f);
        const QPointF centre = ctx.view.toPixel(at.X, at.Y);
        const QRectF box = metrics.boundingRect(text);
        // The bounding rectangle is relative to the baseline origin, so subtracting its centre
        // centres the text on the label point. Example: box (0, -10, 40, 12) has centre (20, -4);
        // a centre of (100, 100) gives origin (80, 104).
        const QPointF origin = centre - box.center();
        if (labels.drawBackground) {
            // The halo is four white copies shifted one pixel in each direction, with the coloured
            // text drawn on top.
            painter.setPen(Qt::white);
            for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
                painter.drawText(origin + d, text);
            }
        }
        painter.setPen(color);
        painter.drawText(origin, text);
    }
}

void drawShape(DrawContext& ctx, const Shape& shape, const Symbol& symbol) {
    if (shape.isEmpty()) {
        return;
    }
    // save and restore keep the caller's pen, brush and hints. Nothing is saved when the shape is
    // empty, because it returns first.
    const SymbolPainter sp(symbol, shape.shapeType(), ctx.symbolScale, ctx.antialiased);
    QPainter& painter = ctx.painter;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, ctx.antialiased);
    painter.setPen(sp.pen());
    painter.setBrush(sp.brush());
    const ClipRect clip = clipRectOf(ctx.view);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (int part = 0; part < shape.partCount(); ++part) {
        QPolygonF pixels;
        for (int i = shape.partBegin(part); i < shape.partEnd(part); ++i) {
            const Point& p = shape.vertices()[i];
            const QPointF px = ctx.view.toPixel(p.X, p.Y);
            // Non-finite vertices are dropped and the rest are clamped to the safe range. Lines
            // and polygons are then always clipped, since a host shape has no stored box to test
            // first.
            if (std::isfinite(px.x()) && std::isfinite(px.y())) {
                pixels << QPointF(std::clamp(px.x(), -kSafePixels, kSafePixels),
                                  std::clamp(px.y(), -kSafePixels, kSafePixels));
            }
        }
        // Every vertex of a point part becomes a marker. Polygon parts gather in one path drawn
        // after the loop, so holes cut through; lines are drawn part by part.
        if (shape.shapeType() == PointShape) {
            drawPoints(painter, sp.marker(), pixels);
        } else if (shape.shapeType() == LineShape) {
            drawLine(painter, pixels, true, clip);
        } else {
            path.addPolygon(clipRing(pixels, clip));
            path.closeSubpath();
        }
    }
    if (!path.isEmpty()) {
        painter.drawPath(path);
    }
    painter.restore();
}

}  // namespace mapcomponent
