// The map tip: after the mouse has rested over the main map for one timer interval, a
// small box under the pointer shows an attribute of the feature there.
#pragma once

#include <QString>

#include "viewer/mapcomponent/Layer.h"

class QLabel;
class QTimer;
class QWidget;

namespace mapcomponent {
class Map;
}

namespace tractview::output {

// The tip's timer: an interval of 0 means stopped. The host calls MapTip::Timer() on
// every tick; tests drive the ticks themselves.
class TipTimer {
  public:
    virtual ~TipTimer() = default;
    virtual int interval() const = 0;
    virtual void setInterval(int milliseconds) = 0;
};

// A TipTimer over a QTimer, which runs exactly while its interval is not 0.
class QtTipTimer : public TipTimer {
  public:
    explicit QtTipTimer(QTimer& timer) : timer_(timer) {}
    int interval() const override;
    void setInterval(int milliseconds) override;

  private:
    QTimer& timer_;
};

class MapTip {
  public:
    static constexpr int kRestInterval = 100;           // milliseconds
    static constexpr double kSearchDistance = 100;      // twips, for points and lines
    static constexpr double kOffsetBelowPointer = 290;  // twips

    // tipBox is a child of the window that holds the map; tipLabel a child of tipBox.
    void Initialize(mapcomponent::Map* map, TipTimer* timer, QWidget* tipBox, QLabel* tipLabel);
    void SetLayer(mapcomponent::LayerPtr layer) { layer_ = std::move(layer); }
    const mapcomponent::LayerPtr& MapTipLayer() const { return layer_; }
    QString Field1;
    QString Field2;

    // Positions in twips over the map.
    void MouseMove(double x, double y);
    void Timer();

  private:
    void show(const QString& text1, const QString& text2);

    mapcomponent::Map* map_ = nullptr;
    TipTimer* timer_ = nullptr;
    QWidget* tipBox_ = nullptr;
    QLabel* tipLabel_ = nullptr;
    mapcomponent::LayerPtr layer_;
    float currentX_ = 0, currentY_ = 0;
    float lastX_ = 0, lastY_ = 0;
};

}  // namespace tractview::output
