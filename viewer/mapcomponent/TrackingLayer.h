#pragma once

#include <vector>

#include "viewer/mapcomponent/Geometry.h"
#include "viewer/mapcomponent/Symbol.h"

namespace mapcomponent {

class DrawContext;
class Map;

// Shapes drawn over the layers (pins, highlights) without redrawing the layers.
class TrackingLayer {
  public:
    explicit TrackingLayer(Map& map) : map_(map) {}

    int symbolCount() const { return int(symbols_.size()); }
    void setSymbolCount(int count);
    // Symbol 0 is the pin; an index out of range gives a spare symbol.
    Symbol& symbol(int index);

    // Returns the event's index.
    int addEvent(const Shape& shape, int symbolIndex);
    int eventCount() const { return int(events_.size()); }
    void clearEvents();

    // Redraws the events over the map's last picture of its layers.
    void refresh();

    void draw(DrawContext& ctx);

  private:
    struct Event {
        Shape shape;
        int symbolIndex;
    };
    Map& map_;
    std::vector<Symbol> symbols_;
    std::vector<Event> events_;
    Symbol spare_;
};

}  // namespace mapcomponent
