/*
 * Shows a rectangle being dragged over a map and turns its dropped position back into map units.
 * DragStart converts the map rectangle through twips to pixel edges and creates a DragOutline
 * child of the map. The outline paints the map's inverted picture only along a one-pixel frame.
 * Each DragMove shifts all four edges by the mouse's movement since the last call. DragFinish
 * deletes the outline and converts the edges back. The QPointer becomes null once the outline is
 * deleted, so isDragging turns false, and DragMove does nothing before a DragStart or after a
 * DragFinish.
 */
#include "viewer/output/DragFeedback.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

#include "platform/ui/Cursors.h"
#include "platform/ui/Twips.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::output {

// An overlay over the map that shows the outline in the inverted colours of the map's
// picture beneath. The map's own picture is never drawn on, so removing the overlay
// leaves the map exactly as it was.
class DragOutline : public QWidget {
  public:
    // As a child of the map it sits over the map and is deleted with it. Mouse events pass through
    // to the map so the drag keeps being reported.
    explicit DragOutline(mapcomponent::Map& map) : QWidget(&map), map_(map) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(map.rect());
    }

    void setOutline(const QRect& outline) {
        outline_ = outline;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // Clips to the ring between the outline and the outline shrunk by one pixel on each side,
        // so only the frame shows. For example, the outline (10,10)-(50,30) leaves out
        // (11,11)-(49,29).
        QImage under = map_.picture().copy(rect());
        under.invertPixels();
        QPainter painter(this);
        painter.setClipRegion(
            QRegion(outline_).subtracted(QRegion(outline_.adjusted(1, 1, -1, -1))));
        painter.drawImage(0, 0, under);
    }

  private:
    mapcomponent::Map& map_;
    QRect outline_;
};

namespace {

// Twips to pixels, rounded to the nearest whole pixel.
QPoint twipsToPixels(double x, double y) {
    return {int(std::lround(ui::twipsToPixelsX(x))), int(std::lround(ui::twipsToPixelsY(y)))};
}

}  // namespace

DragFeedback::~DragFeedback() {
    // If the map already deleted the outline, the QPointer is null and deleting null does nothing.
    delete outline_.data();
}

void DragFeedback::DragStart(const mapcomponent::Rectangle& rect, mapcomponent::Map& map, double x,
                             double y) {
    map.setMousePointer(ui::cursor::Panning);
    // The code converts FromMapPoint's result with twipsToPixels, so the corners arrive in twips.
    const QPointF topLeft = map.FromMapPoint({rect.left, rect.top});
    const QPointF bottomRight = map.FromMapPoint({rect.right, rect.bottom});
    const QPoint a = twipsToPixels(topLeft.x(), topLeft.y());
    const QPoint b = twipsToPixels(bottomRight.x(), bottomRight.y());
    left_ = a.x();
    top_ = a.y();
    right_ = b.x();
    bottom_ = b.y();
    // Removes any outline left over from an earlier drag.
    delete outline_.data();
    outline_ = new DragOutline(map);
    placeOutline();
    outline_->show();
    // The starting point for the movement measured by DragMove.
    lastMouse_ = twipsToPixels(x, y);
}

void DragFeedback::DragMove(double x, double y) {
    if (!outline_) {
        return;
    }
    const QPoint mouse = twipsToPixels(x, y);
    // For example, a mouse moving from (100,100) to (104,97) moves every edge 4 right and 3 up.
    const QPoint offset = mouse - lastMouse_;
    left_ += offset.x();
    right_ += offset.x();
    top_ += offset.y();
    bottom_ += offset.y();
    placeOutline();
    lastMouse_ = mouse;
}

mapcomponent::Rectangle DragFeedback::DragFinish(mapcomponent::Map& map) {
    // The edges stay as last placed, so the answer is the dropped rectangle.
    delete outline_.data();
    return PixelsRectToMap(left_, top_, right_, bottom_, map);
}

void DragFeedback::placeOutline() {
    // normalized keeps the rectangle valid even when its edges are swapped.
    outline_->setOutline(QRect(QPoint(left_, top_), QPoint(right_, bottom_)).normalized());
}

mapcomponent::Rectangle DragFeedback::PixelsRectToMap(int left, int top, int right, int bottom,
                                                      const mapcomponent::Map& map) {
    // The inverse of DragStart: pixels to twips, then twips to map points.
    const mapcomponent::Point topLeft =
        map.ToMapPoint(ui::pixelsToTwipsX(left), ui::pixelsToTwipsY(top));
    const mapcomponent::Point bottomRight =
        map.ToMapPoint(ui::pixelsToTwipsX(right), ui::pixelsToTwipsY(bottom));
    return {topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
}

}  // namespace tractview::output
