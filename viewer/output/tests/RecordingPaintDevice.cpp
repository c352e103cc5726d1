/*
 * Builds the recording device out of a QPaintEngine that QPainter hands every drawing call to. The
 * engine follows the painter's transform, pen and brush from state updates and appends each call,
 * mapped into device coordinates, to the device's public vectors. The device owns one engine and
 * reports its size and resolution through metric(), which QPainter uses for the page's size and
 * fonts.
 */
#include "RecordingPaintDevice.h"

#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QTextItem>
#include <climits>

namespace tractview::output::test {

namespace {

class RecordingEngine : public QPaintEngine {
  public:
    // Declaring every feature keeps QPainter from breaking calls down into other primitives, so
    // each call is recorded as it was made.
    explicit RecordingEngine(RecordingPaintDevice& device)
        : QPaintEngine(AllFeatures), device_(device) {}

    bool begin(QPaintDevice*) override {
        // Tests read a count of 0 as proof that no painting was begun.
        ++device_.paintings;
        return true;
    }
    bool end() override { return true; }

    // Only the parts marked dirty are replaced; the rest carry over from earlier updates.
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform) {
            transform_ = state.transform();
        }
        if (state.state() & DirtyPen) {
            pen_ = state.pen();
        }
        if (state.state() & DirtyBrush) {
            brush_ = state.brush();
        }
    }

    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            // The pen width is multiplied by the transform's horizontal scale, so it is recorded
            // in device pixels.
            device_.lines.push_back({transform_.map(lines[i]), pen_.color(), penWidth()});
        }
    }
    // Integer lines are converted and passed one at a time to the floating-point overload.
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        // The baseline point is mapped to the device, and the width is scaled by the horizontal
        // factor; the colour is the pen's.
        device_.texts.push_back({item.text(), transform_.map(p), item.width() * transform_.m11(),
                                 pen_.color(), item.font()});
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF&,
                   Qt::ImageConversionFlags) override {
        // The source rectangle is ignored: only the device target and the image's own pixel size
        // are kept.
        device_.images.push_back({transform_.mapRect(r), image.size()});
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF&) override {
        device_.images.push_back({transform_.mapRect(r), pixmap.size()});
    }

    // Paths, polygons, rectangles and ellipses are kept only as their bounding rectangles.
    void drawPath(const QPainterPath& path) override { addShape(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        addShape(QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode) override {
        addShape(QRectF(QPolygon(QList<QPoint>(points, points + count)).boundingRect()));
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            addShape(rects[i]);
        }
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            addShape(QRectF(rects[i]));
        }
    }
    void drawEllipse(const QRectF& r) override { addShape(r); }

    Type type() const override { return User; }

  private:
    double penWidth() const { return pen_.widthF() * transform_.m11(); }
    void addShape(const QRectF& bounds) {
        // A shape drawn without a brush is recorded with an invalid QColor.
        const QColor brush = brush_.style() == Qt::NoBrush ? QColor() : brush_.color();
        device_.shapes.push_back({transform_.mapRect(bounds), brush});
    }

    RecordingPaintDevice& device_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
};

}  // namespace

// The engine is given a reference to this device, so its records land in the device's vectors.
RecordingPaintDevice::RecordingPaintDevice(QSize pixels, int dotsPerInch)
    : pixels_(pixels),
      dotsPerInch_(dotsPerInch),
      engine_(std::make_unique<RecordingEngine>(*this)) {}

RecordingPaintDevice::~RecordingPaintDevice() = default;

// The same engine serves every painting on this device.
QPaintEngine* RecordingPaintDevice::paintEngine() const {
    return engine_.get();
}

std::vector<RecordedText> RecordingPaintDevice::textsEqualTo(const QString& text) const {
    std::vector<RecordedText> found;
    for (const RecordedText& t : texts) {
        if (t.text == text) {
            found.push_back(t);
        }
    }
    return found;
}

bool RecordingPaintDevice::empty() const {
    return lines.empty() && texts.empty() && images.empty() && shapes.empty();
}

int RecordingPaintDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return pixels_.width();
        case PdmHeight:
            return pixels_.height();
        case PdmWidthMM:
            // Millimetres come from pixels and dpi: 1100 x 25.4 / 100 = 279.4, truncated to 279.
            return int(pixels_.width() * 25.4 / dotsPerInch_);
        case PdmHeightMM:
            return int(pixels_.height() * 25.4 / dotsPerInch_);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dotsPerInch_;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // With a device pixel ratio of 1, this is the scale factor itself.
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace tractview::output::test
