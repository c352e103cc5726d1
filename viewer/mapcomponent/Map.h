#pragma once

#include <QEventLoop>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <optional>

#include "viewer/mapcomponent/Color.h"
#include "viewer/mapcomponent/Geometry.h"
#include "viewer/mapcomponent/LayerList.h"
#include "viewer/mapcomponent/MapView.h"
#include "viewer/mapcomponent/RecordSet.h"
#include "viewer/mapcomponent/Symbol.h"
#include "viewer/mapcomponent/TrackingLayer.h"

namespace mapcomponent {

class DrawContext;
class MapRenderJob;

// The map control. Positions and distances exchanged with the host are in twips,
// measured from the control's top-left corner. Mouse buttons are 1 left, 2 right,
// 4 middle; shift states add 1 Shift, 2 Ctrl, 4 Alt.
//
// A drawing pass (Refresh) draws the layers from the last index up to 0, emitting
// beforeLayerDraw(i) before each layer (the host may still switch it off) and
// afterLayerDraw(i, canceled) after it, then draws the tracking layer and emits
// afterTrackingLayerDraw(). Pressing Esc during a pass cancels it: the layer being drawn
// reports canceled, drawingCanceled() follows and the remaining layers are skipped.
// The pass itself is a MapRenderJob; the control starts it, lets it look at the event
// queue between batches of features, and shows its picture. Layers that could not be
// read are reported by layerDrawFailed() once the pass is over.
class Map : public QWidget {
    Q_OBJECT

  public:
    explicit Map(QWidget* parent = nullptr);
    ~Map() override;

    LayerList& Layers() { return layers_; }
    TrackingLayer& trackingLayer() { return tracking_; }

    // The shown extent: the requested one fitted into the control, centred.
    Rectangle Extent() const;
    void setExtent(const Rectangle& extent);
    // Over all layers; inverted when no layer has data.
    Rectangle fullExtent() const;

    int MousePointer() const { return mousePointer_; }
    void setMousePointer(int code);
    Color backColor() const { return backColor_; }
    void setBackColor(Color color);
    // Features drawn (or rows read from a server) between two looks at the event queue
    // (for Esc).
    int redrawBatch() const { return redrawBatch_; }
    void setRedrawBatch(int features) { redrawBatch_ = features; }
    // Smooth lines, polygon edges and markers (on by default); applies from the next pass.
    bool antialiased() const { return antialiased_; }
    void setAntialiased(bool on) { antialiased_ = on; }

    QWidget* hwnd() { return this; }
    double Left() const;
    double Top() const;
    double widthTwips() const;
    double heightTwips() const;

    // Draws the map now (or once more after the pass that is running).
    void Refresh();
    bool isDrawing() const { return drawing_; }

    Point ToMapPoint(double x, double y) const;
    QPointF FromMapPoint(const Point& point) const;
    double ToMapDistance(double twips) const;

    // Interactions started from a mouse-down handler; they follow the mouse until the
    // button is released (rectangle, pan) or the polygon is finished with a double click.
    // Esc gives nothing. A rectangle needs a drag of more than three pixels; a polygon
    // three distinct points. pan() moves the extent and answers whether it moved.
    std::optional<Rectangle> trackRectangle();
    std::optional<Shape> trackPolygon();
    bool pan();

    // Draws over the current picture: during a pass into it, otherwise until the next one.
    void drawShape(const Shape& shape, const Symbol& symbol);
    void drawRecordset(const RecordSet& records, const Symbol& symbol);
    void flashShape(const Shape& shape, int times);

    // Draws the map into an image scaleFactor times the control's size, showing the same
    // extent with symbols scaled alike. Type 1 writes a BMP file; otherwise the format
    // follows the file's suffix. False when the file cannot be written. Layers that could
    // not be read are reported by layerDrawFailed(), as after a pass.
    bool exportMap(int exportType, const QString& file, double scaleFactor);

    // The picture shown: the layers with the tracking layer over them.
    const QImage& picture() const { return picture_; }
    const MapView& view() const { return view_; }

  signals:
    void mouseDown(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    void mouseMove(int button, int shift, double x, double y);
    void beforeLayerDraw(int index);
    void afterLayerDraw(int index, bool canceled);
    void afterTrackingLayerDraw();
    void drawingCanceled();
    // A layer could not read what it should show (a server gone away) and drew nothing.
    void layerDrawFailed(int index, const QString& layer, const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TrackingLayer;
    enum class Tracking { None, Rectangle, Polygon, Pan };

    MapView currentView() const;
    void drawPass();
    // The pass's context while one runs, else null.
    DrawContext* passContext() const;
    void composeTracking(bool emitEvents);
    QPointF toTwips(QPointF pixels) const;
    int runTracking(Tracking mode);
    void endTracking(int result);

    LayerList layers_;
    TrackingLayer tracking_;
    std::optional<Rectangle> requested_;
    MapView view_;
    QImage layersPicture_;
    QImage picture_;
    Color backColor_ = rgbColor(255, 255, 255);
    int mousePointer_ = 0;
    int redrawBatch_ = 25000;
    bool antialiased_ = true;
    bool drawing_ = false;
    bool redrawAgain_ = false;
    bool redrawScheduled_ = false;
    MapRenderJob* job_ = nullptr;             // the pass that runs, owned by drawPass()
    DrawContext* trackingContext_ = nullptr;  // while the tracking layer is composed

    // Interaction state.
    Tracking tracking_mode_ = Tracking::None;
    QEventLoop* trackingLoop_ = nullptr;
    bool buttonHeld_ = false;
    QPoint pressPixel_;
    QPoint currentPixel_;
    QPolygon polygonPixels_;
};

}  // namespace mapcomponent
