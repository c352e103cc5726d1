/*
 * Holds shape events drawn over the map with a table of at most 256 symbols. Adding or clearing an
 * event triggers refresh. draw paints the events in the order they were added, and an event whose
 * symbol index is out of range uses the spare symbol.
 */
#include "viewer/mapcomponent/TrackingLayer.h"

#include <algorithm>

#include "viewer/mapcomponent/FeatureDrawing.h"
#include "viewer/mapcomponent/Map.h"

namespace mapcomponent {

void TrackingLayer::setSymbolCount(int count) {
    // Negative counts give no symbols.
    symbols_.resize(std::size_t(std::clamp(count, 0, 256)));
}

Symbol& TrackingLayer::symbol(int index) {
    return index >= 0 && index < symbolCount() ? symbols_[index] : spare_;
}

int TrackingLayer::addEvent(const Shape& shape, int symbolIndex) {
    events_.push_back({shape, symbolIndex});
    refresh();
    return eventCount() - 1;
}

void TrackingLayer::clearEvents() {
    events_.clear();
    refresh();
}

void TrackingLayer::draw(DrawContext& ctx) {
    for (const Event& e : events_) {
        drawShape(ctx, e.shape, symbol(e.symbolIndex));
    }
}

}  // namespace mapcomponent
