/*
 * Implements the map widget. Drawing passes run through MapRenderJob into layersPicture_; the
 * tracking layer is then drawn over a copy of it into picture_, which paintEvent shows with a pan
 * offset or a rubber-band outline. Mouse input becomes signals in twips unless an interaction is
 * running. trackRectangle, trackPolygon and pan run a nested event loop that ends on mouse
 * release, double click or Esc. While a pass or an interaction runs, an application-wide event
 * filter catches Esc. Host drawing calls go into the running pass's context or the tracking
 * context; otherwise they go straight onto picture_, where they last until the next pass.
 */
#include "viewer/mapcomponent/Map.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/ui/Cursors.h"
#include "platform/ui/Twips.h"
#include "viewer/mapcomponent/DrawContext.h"
#include "viewer/mapcomponent/FeatureDrawing.h"
#include "viewer/mapcomponent/MapRenderJob.h"

namespace mapcomponent {

namespace {

// Builds a bit mask: left plus middle gives 5.
int buttonCode(Qt::MouseButtons buttons) {
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

// Shift plus Alt gives 5.
int shiftCode(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0) |
           (modifiers & Qt::AltModifier ? 4 : 0);
}

// Waits while timers and paints keep running, but mouse and key input stay queued until the wait
// ends.
void pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Black with a yellow outline; points are drawn at size 12, lines and polygons at 4.
Symbol flashSymbol(const Shape& shape) {
    Symbol s;
    s.SymbolType = shape.shapeType() == PointShape  ? MarkerSymbol
                   : shape.shapeType() == LineShape ? LineSymbol
                                                    : FillSymbol;
    s.color = rgbColor(0, 0, 0);
    s.size = shape.shapeType() == PointShape ? 12 : 4;
    s.outlineColor = rgbColor(255, 255, 0);
    return s;
}

// Upper limit, in pixels, for each side of an exported image.
constexpr int kMaxExportSide = 20000;

}  // namespace

// Mouse tracking makes mouseMove fire with no button held. The opaque flag matches paintEvent,
// which fills the whole widget itself.
Map::Map(QWidget* parent) : QWidget(parent), tracking_(*this) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Ends a tracking loop that is still running and removes the application filter that a pass or
// interaction installed.
Map::~Map() {
    if (trackingLoop_ != nullptr) {
        trackingLoop_->exit(0);
    }
    qApp->removeEventFilter(this);
}

// Until setExtent is called, the view follows the union of all layers, fitted into the widget's
// current size.
MapView Map::currentView() const {
    return MapView(requested_.value_or(fullExtent()), size());
}

Rectangle Map::Extent() const {
    return currentView().extent();
}

void Map::setExtent(const Rectangle& extent) {
    // An empty or non-finite rectangle is ignored and the previous extent stays.
    if (extent.isEmpty() || !std::isfinite(extent.width()) || !std::isfinite(extent.height())) {
        return;
    }
    requested_ = extent;
    Refresh();
}

Rectangle Map::fullExtent() const {
    // Starts inverted, so only layers with data widen the union; with no layers the result stays
    // inverted.
    Rectangle all = Rectangle::none();
    for (int i = 0; i < layers_.count(); ++i) {
        all = all.united(layers_.item(i)->extent());
    }
    return all;
}

void Map::setMousePointer(int code) {
    mousePointer_ = code;
    setCursor(tractview::ui::cursorForCode(code));
}

void Map::setBackColor(Color color) {
    backColor_ = color;
}

double Map::Left() const {
    return tractview::ui::pixelsToTwipsX(x());
}
double Map::Top() const {
    return tractview::ui::pixelsToTwipsY(y());
}
double Map::widthTwips() const {
    return tractview::ui::pixelsToTwipsX(width());
}
double Map::heightTwips() const {
    return tractview::ui::pixelsToTwipsY(height());
}

QPointF Map::toTwips(QPointF pixels) const {
    return {tractview::ui::pixelsToTwipsX(pixels.x()), tractview::ui::pixelsToTwipsY(pixels.y())};
}

Point Map::ToMapPoint(double x, double y) const {
    return currentView().toMap(
        QPointF(tractview::ui::twipsToPixelsX(x), tractview::ui::twipsToPixelsY(y)));
}

QPointF Map::FromMapPoint(const Point& point) const {
    return toTwips(currentView().toPixel(point.X, point.Y));
}

// Converts twips to pixels along X, then divides by pixels per map unit: 10 pixels at 2 pixels per
// unit gives 5 units.
double Map::ToMapDistance(double twips) const {
    return tractview::ui::twipsToPixelsX(twips) / currentView().pixelsPerUnit();
}

void Map::Refresh() {
    // A call from a handler inside a pass only marks that another pass is needed; the loop below
    // runs it.
    if (drawing_) {
        redrawAgain_ = true;
        return;
    }
    // A handler may ask for another pass while one runs; a few rounds settle it.
    for (int round = 0; round < 3; ++round) {
        redrawAgain_ = false;
        drawPass();
        if (!redrawAgain_) {
            break;
        }
    }
}

void Map::drawPass() {
    drawing_ = true;
    redrawScheduled_ = false;
    view_ = currentView();
    MapRenderJob job(layers_, {.view = view_,
                               .backColor = backColor_,
                               .antialiased = antialiased_,
                               .batchSize = redrawBatch_});
    // Direct connections: the host's handlers run inside the pass, as its events.
    connect(&job, &MapRenderJob::layerStarting, this, &Map::beforeLayerDraw);
    connect(&job, &MapRenderJob::layerFinished, this, &Map::afterLayerDraw);
    connect(&job, &MapRenderJob::canceled, this, &Map::drawingCanceled);
    // Processing events here is what lets Esc reach the event filter, and lets paint and resize
    // events through, between batches.
    job.setCheckpoint([] { QCoreApplication::processEvents(); });
    job_ = &job;
    // The filter is installed only for the pass, so Esc anywhere in the application cancels it.
    qApp->installEventFilter(this);
    job.start();
    qApp->removeEventFilter(this);
    job_ = nullptr;
    // The layers alone are kept, so the tracking layer can be redrawn over a fresh copy without
    // drawing the layers again.
    layersPicture_ = job.image();
    composeTracking(true);
    drawing_ = false;
    update();
    // Errors are emitted after drawing_ is cleared, so a handler that calls Refresh starts a new
    // pass at once instead of being queued.
    for (const MapRenderJob::Error& error : job.errors()) {
        emit layerDrawFailed(error.index, error.layer, error.message);
    }
}

// The tracking composition takes precedence, so host drawing from afterTrackingLayerDraw lands on
// picture_ and not in a finished job.
DrawContext* Map::passContext() const {
    if (trackingContext_ != nullptr) {
        return trackingContext_;
    }
    return job_ != nullptr ? job_->context() : nullptr;
}

// Sets drawing_ so that a TrackingLayer::refresh or flashShape called from the handlers does
// nothing, then restores the earlier state, because this also runs inside drawPass.
void Map::composeTracking(bool emitEvents) {
    const bool wasDrawing = drawing_;
    drawing_ = true;
    picture_ = layersPicture_.copy();
    {
        QPainter painter(&picture_);
        DrawContext ctx(painter, view_);
        ctx.antialiased = antialiased_;
        trackingContext_ = &ctx;
        tracking_.draw(ctx);
        if (emitEvents) {
            emit afterTrackingLayerDraw();
        }
        trackingContext_ = nullptr;
    }
    drawing_ = wasDrawing;
}

void TrackingLayer::refresh() {
    if (map_.drawing_) {
        return;  // the pass that runs draws the events at its end
    }
    // After a resize, the kept layers picture no longer fits the widget, so a full pass is needed.
    if (map_.layersPicture_.isNull() || map_.layersPicture_.size() != map_.size()) {
        map_.Refresh();
        return;
    }
    map_.composeTracking(true);
    map_.update();
}

void Map::drawShape(const Shape& shape, const Symbol& symbol) {
    if (DrawContext* pass = passContext()) {
        mapcomponent::drawShape(*pass, shape, symbol);
        return;
    }
    // Before the first pass there is no picture to draw on.
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(&picture_);
    DrawContext ctx(painter, view_);
    ctx.antialiased = antialiased_;
    mapcomponent::drawShape(ctx, shape, symbol);
    // The shape stays until the next composition or pass replaces picture_.
    update();
}

void Map::drawRecordset(const RecordSet& records, const Symbol& symbol) {
    auto draw = [&](DrawContext& ctx) {
        drawFeatures(ctx, *records.store(), records.features(),
                     [&symbol](std::uint32_t) { return &symbol; });
    };
    if (DrawContext* pass = passContext()) {
        draw(*pass);
        return;
    }
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(&picture_);
    DrawContext ctx(painter, view_);
    ctx.antialiased = antialiased_;
    draw(ctx);
    update();
}

void Map::flashShape(const Shape& shape, int times) {
    if (drawing_ || picture_.isNull() || shape.isEmpty()) {
        return;
    }
    const Symbol symbol = flashSymbol(shape);
    // The count is clamped to 0..20; three flashes take about 600 ms.
    for (int i = 0; i < std::clamp(times, 0, 20); ++i) {
        // QImage is implicitly shared: painting on picture_ detaches it, so saved keeps the
        // picture without the flash.
        const QImage saved = picture_;
        {
            QPainter painter(&picture_);
            DrawContext ctx(painter, view_);
            ctx.antialiased = antialiased_;
            mapcomponent::drawShape(ctx, shape, symbol);
        }
        // repaint rather than update, so each state is shown before the pause.
        repaint();
        pause(120);
        picture_ = saved;
        repaint();
        pause(80);
    }
}

// Uses a job of its own at the current extent, not the widget's picture. An 800x600 widget at
// factor 2.5 gives 2000x1500 pixels.
bool Map::exportMap(int exportType, const QString& file, double scaleFactor) {
    // The negated comparison also rejects NaN.
    if (!(scaleFactor > 0) || drawing_) {
        return false;
    }
    const QSize size(int(std::lround(width() * scaleFactor)),
                     int(std::lround(height() * scaleFactor)));
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxExportSide ||
        size.height() > kMaxExportSide) {
        return false;
    }
    MapRenderJob job(layers_, {.view = MapView(Extent(), size),
                               .symbolScale = scaleFactor,
                               .backColor = backColor_,
                               .antialiased = antialiased_,
                               .batchSize = redrawBatch_,
                               .format = QImage::Format_RGB32});
    job.start();
    QImage image = job.image();
    {
        QPainter painter(&image);
        DrawContext ctx(painter, job.settings().view, scaleFactor);
        ctx.antialiased = antialiased_;
        // The tracking layer is drawn with the same symbol scale, but no afterTrackingLayerDraw is
        // emitted for exports.
        tracking_.draw(ctx);
    }
    for (const MapRenderJob::Error& error : job.errors()) {
        emit layerDrawFailed(error.index, error.layer, error.message);
    }
    // A null format makes QImage choose it from the file's suffix.
    return image.save(file, exportType == 1 ? "BMP" : nullptr);
}

void Map::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(backColor_));
    // A press at (100,100) with the mouse at (130,90) draws the picture at (30,-10).
    const QPoint offset = tracking_mode_ == Tracking::Pan ? currentPixel_ - pressPixel_ : QPoint();
    painter.drawImage(offset, picture_);
    if (tracking_mode_ == Tracking::Rectangle) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(pressPixel_, currentPixel_).normalized());
    } else if (tracking_mode_ == Tracking::Polygon) {
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(QPolygon(polygonPixels_) << currentPixel_);
    }
}

// Several resizes collapse into one zero-delay Refresh. drawPass clears redrawScheduled_, so a
// pass that has already run voids the queued one.
void Map::resizeEvent(QResizeEvent*) {
    if (!isVisible() || redrawScheduled_) {
        return;
    }
    redrawScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        if (redrawScheduled_) {
            Refresh();
        }
    });
}

void Map::mousePressEvent(QMouseEvent* event) {
    currentPixel_ = event->position().toPoint();
    if (tracking_mode_ == Tracking::Polygon) {
        // In polygon mode, each left click adds a vertex unless it repeats the last one.
        if (event->button() == Qt::LeftButton &&
            (polygonPixels_.isEmpty() || polygonPixels_.last() != currentPixel_)) {
            polygonPixels_ << currentPixel_;
        }
        return;
    }
    // During another interaction or a pass, no mouseDown is emitted.
    if (tracking_mode_ != Tracking::None || drawing_) {
        return;
    }
    // runTracking starts only while this press is held.
    buttonHeld_ = true;
    pressPixel_ = currentPixel_;
    const QPointF at = toTwips(event->position());
    emit mouseDown(buttonCode(event->button()), shiftCode(event->modifiers()), at.x(), at.y());
}

void Map::mouseReleaseEvent(QMouseEvent* event) {
    buttonHeld_ = false;
    currentPixel_ = event->position().toPoint();
    // A release ends rectangle and pan interactions as completed; polygon mode ignores releases.
    if (tracking_mode_ == Tracking::Rectangle || tracking_mode_ == Tracking::Pan) {
        endTracking(1);
        return;
    }
    if (tracking_mode_ != Tracking::None || drawing_) {
        return;
    }
    const QPointF at = toTwips(event->position());
    emit mouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), at.x(), at.y());
}

void Map::mouseMoveEvent(QMouseEvent* event) {
    currentPixel_ = event->position().toPoint();
    // During an interaction, moves only repaint the rubber band or pan offset.
    if (tracking_mode_ != Tracking::None) {
        update();
        return;
    }
    if (drawing_) {
        return;
    }
    const QPointF at = toTwips(event->position());
    emit mouseMove(buttonCode(event->buttons()), shiftCode(event->modifiers()), at.x(), at.y());
}

void Map::mouseDoubleClickEvent(QMouseEvent* event) {
    if (tracking_mode_ == Tracking::Polygon) {
        currentPixel_ = event->position().toPoint();
        if (polygonPixels_.isEmpty() || polygonPixels_.last() != currentPixel_) {
            polygonPixels_ << currentPixel_;
        }
        endTracking(1);
        return;
    }
    // Outside polygon mode, a double click counts as a press.
    mousePressEvent(event);
}

void Map::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Esc ends an interaction first; only when none runs does it cancel the pass.
    if (tracking_mode_ != Tracking::None) {
        endTracking(0);
    } else if (job_ != nullptr) {
        job_->cancel();
    }
}

bool Map::eventFilter(QObject* watched, QEvent* event) {
    // Catches Esc for the whole application only while a pass or interaction runs; returning true
    // keeps the key from going further.
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        (drawing_ || tracking_mode_ != Tracking::None)) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the code passed to endTracking: 1 when completed, 0 on Esc or when the interaction
// cannot start (another one running, a pass running, or no button held).
int Map::runTracking(Tracking mode) {
    if (tracking_mode_ != Tracking::None || drawing_ || !buttonHeld_) {
        return 0;
    }
    tracking_mode_ = mode;
    QEventLoop loop;
    trackingLoop_ = &loop;
    qApp->installEventFilter(this);
    const int result = loop.exec();
    qApp->removeEventFilter(this);
    trackingLoop_ = nullptr;
    tracking_mode_ = Tracking::None;
    buttonHeld_ = false;  // the interaction owned this press, whatever ended it
    update();
    return result;
}

void Map::endTracking(int result) {
    if (trackingLoop_ != nullptr) {
        trackingLoop_->exit(result);
    }
}

std::optional<Rectangle> Map::trackRectangle() {
    // Starting at the press point keeps the rectangle empty until the mouse moves.
    currentPixel_ = pressPixel_;
    if (runTracking(Tracking::Rectangle) != 1) {
        return std::nullopt;
    }
    const QRect drawn = QRect(pressPixel_, currentPixel_).normalized();
    // A 3x2 drag gives nothing.
    if (drawn.width() <= 3 && drawn.height() <= 3) {
        return std::nullopt;
    }
    const MapView view = currentView();
    const Point a = view.toMap(pressPixel_);
    const Point b = view.toMap(currentPixel_);
    // Top takes the larger Y, because map Y grows upward while pixel Y grows downward.
    return Rectangle(std::min(a.X, b.X), std::max(a.Y, b.Y), std::max(a.X, b.X),
                     std::min(a.Y, b.Y));
}

std::optional<Shape> Map::trackPolygon() {
    // The press point is the first vertex.
    polygonPixels_ = QPolygon() << pressPixel_;
    currentPixel_ = pressPixel_;
    const int result = runTracking(Tracking::Polygon);
    const QPolygon pixels = polygonPixels_;
    polygonPixels_.clear();
    if (result != 1 || pixels.size() < 3) {
        return std::nullopt;
    }
    const MapView view = currentView();
    std::vector<Point> ring;
    for (const QPoint& p : pixels) {
        ring.push_back(view.toMap(p));
    }
    // Closes the ring by repeating its first point.
    ring.push_back(ring.front());
    return Shape::polygon(std::move(ring));
}

bool Map::pan() {
    currentPixel_ = pressPixel_;
    if (runTracking(Tracking::Pan) != 1) {
        // Repaints without the pan offset.
        update();
        return false;
    }
    const QPoint moved = currentPixel_ - pressPixel_;
    if (moved.isNull()) {
        return false;
    }
    Rectangle extent = Extent();
    const double scale = currentView().pixelsPerUnit();
    // Pixels become map units. A drag of 50 pixels right at 2 pixels per unit moves the extent 25
    // units left. Y keeps its sign because pixel and map Y run in opposite directions.
    extent.moveBy(-moved.x() / scale, moved.y() / scale);
    setExtent(extent);
    return true;
}

}  // namespace mapcomponent
