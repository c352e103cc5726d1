// Dragging the main map's extent across the inset map: an inverted-colour outline follows
// the mouse over the inset, and the rectangle where it is dropped is handed back in map
// units so that the main map can show it.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {
class Map;
}

namespace tractview::output {

class DragOutline;

class DragFeedback {
  public:
    DragFeedback() = default;
    ~DragFeedback();
    DragFeedback(const DragFeedback&) = delete;
    DragFeedback& operator=(const DragFeedback&) = delete;

    // rect in map units; the mouse position in twips over the map.
    void DragStart(const mapcomponent::Rectangle& rect, mapcomponent::Map& map, double x, double y);
    void DragMove(double x, double y);
    // Removes the outline and answers the dropped rectangle in map units.
    mapcomponent::Rectangle DragFinish(mapcomponent::Map& map);

    // A rectangle in pixels over the map, in map units (left, top, right, bottom).
    static mapcomponent::Rectangle PixelsRectToMap(int left, int top, int right, int bottom,
                                                   const mapcomponent::Map& map);

    // The outline's rectangle in pixels (right and bottom inclusive, as drawn).
    QRect pixelRect() const { return QRect(QPoint(left_, top_), QPoint(right_, bottom_)); }
    bool isDragging() const { return !outline_.isNull(); }

  private:
    void placeOutline();

    QPointer<DragOutline> outline_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    QPoint lastMouse_;
};

}  // namespace tractview::output
