#pragma once

#include <QPainter>
#include <QString>
#include <functional>
#include <utility>

#include "viewer/mapcomponent/MapView.h"

namespace mapcomponent {

// What a layer needs while it draws: the painter, the view, the factor by which symbol
// sizes grow (exports at a scale factor), and a checkpoint called every `batchSize`
// features that answers false once the pass is cancelled. A layer that cannot read what
// it should draw says why through fail() and draws nothing; the pass goes on.
class DrawContext {
  public:
    DrawContext(QPainter& painter, const MapView& view, double symbolScale = 1)
        : painter(painter), view(view), symbolScale(symbolScale) {}

    QPainter& painter;
    MapView view;
    double symbolScale;
    // Smooth edges for lines, polygon outlines and markers.
    bool antialiased = true;
    int batchSize = 25000;
    std::function<bool()> checkpoint;

    // Counts one feature; false once the pass is cancelled.
    bool tick() {
        if (++drawn_ % std::max(batchSize, 1) == 0 && checkpoint && !checkpoint()) {
            canceled_ = true;
        }
        return !canceled_;
    }
    bool canceled() const { return canceled_; }

    void fail(const QString& message) { error_ = message; }
    // The reason the last layer gave, cleared by taking it.
    QString takeError() { return std::exchange(error_, QString()); }

  private:
    long long drawn_ = 0;
    bool canceled_ = false;
    QString error_;
};

}  // namespace mapcomponent
