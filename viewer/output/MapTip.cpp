/*
 * Runs the map tip with a rest detector. MouseMove records the pointer, starting the timer if it
 * is stopped or hiding the box if it is running. Each tick compares the pointer with its position
 * at the previous tick; once they match, the timer stops and the tip layer is searched at that
 * point. The first record found is shown in the box. Initialize must come before any other call,
 * and with no layer set the ticks do nothing and the timer keeps running.
 */
#include "viewer/output/MapTip.h"

#include <QLabel>
#include <QTimer>
#include <cmath>

#include "platform/ui/Twips.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"

namespace tractview::output {

namespace {

int pixelsX(double twips) {
    return int(std::lround(ui::twipsToPixelsX(twips)));
}
int pixelsY(double twips) {
    return int(std::lround(ui::twipsToPixelsY(twips)));
}

// The value of a field of the first record as text; empty when the field is absent.
QString fieldText(const mapcomponent::RecordSet& records, const QString& name) {
    const auto field = records.Fields(name);
    return field ? field->valueAsString() : QString();
}

}  // namespace

int QtTipTimer::interval() const {
    // A stopped timer reads as 0 whatever interval it last had, which MouseMove takes as "no tip
    // cycle running".
    return timer_.isActive() ? timer_.interval() : 0;
}

void QtTipTimer::setInterval(int milliseconds) {
    if (milliseconds == 0) {
        timer_.stop();
    } else {
        timer_.start(milliseconds);
    }
}

void MapTip::Initialize(mapcomponent::Map* map, TipTimer* timer, QWidget* tipBox,
                        QLabel* tipLabel) {
    map_ = map;
    timer_ = timer;
    tipBox_ = tipBox;
    tipLabel_ = tipLabel;
    tipBox_->hide();
    QPalette boxPalette = tipBox_->palette();
    boxPalette.setColor(QPalette::Window, boxPalette.color(QPalette::ToolTipBase));
    tipBox_->setPalette(boxPalette);
    tipBox_->setAutoFillBackground(true);
    QPalette labelPalette = tipLabel_->palette();
    labelPalette.setColor(QPalette::WindowText, labelPalette.color(QPalette::ToolTipText));
    tipLabel_->setPalette(labelPalette);
    tipLabel_->setAutoFillBackground(false);
}

void MapTip::MouseMove(double x, double y) {
    currentX_ = float(x);
    currentY_ = float(y);
    // A running cycle means the box may be up, so any movement hides it. Otherwise a new cycle
    // starts with the last position set to the current one.
    if (timer_->interval() != 0) {
        tipBox_->hide();
    } else {
        lastX_ = currentX_;
        lastY_ = currentY_;
        timer_->setInterval(kRestInterval);
    }
}

void MapTip::Timer() {
    if (!layer_) {
        return;
    }
    // For example, a tick during movement just refreshes the last position, and the first tick
    // after the pointer stops runs the search.
    if (currentX_ != lastX_ || currentY_ != lastY_) {
        // Still moving: wait for a tick at rest.
        lastX_ = currentX_;
        lastY_ = currentY_;
        return;
    }
    // Stopping here gives one search per rest. The next MouseMove starts a new cycle.
    timer_->setInterval(0);
    const auto* features = layer_->asFeatureLayer();
    if (!features || !map_) {
        return;
    }
    const mapcomponent::Point p = map_->ToMapPoint(currentX_, currentY_);
    const mapcomponent::Shape point = mapcomponent::Shape::point(p.X, p.Y);
    const mapcomponent::RecordSetPtr found =
        features->shapeType() == mapcomponent::PolygonShape
            ? features->SearchShape(point, 12, {})
            : features->SearchByDistance(point, map_->ToMapDistance(kSearchDistance), {});
    if (!found || found->isEmpty()) {
        tipBox_->hide();
        return;
    }
    found->moveFirst();
    // Field2 is read only when it names a field.
    show(fieldText(*found, Field1), Field2.isEmpty() ? QString() : fieldText(*found, Field2));
}

void MapTip::show(const QString& text1, const QString& text2) {
    // Text is "Unknown" when the first field is empty or absent. With both fields it reads, for
    // example, "Main St - 12".
    QString text = text1.isEmpty() ? QStringLiteral("Unknown") : text1;
    if (!text2.isEmpty()) {
        text += " - " + text2;
    }
    tipLabel_->setText(text);
    tipLabel_->adjustSize();
    // The label sits 50 twips in from the box's left edge, and the box is 100 twips wider and 10
    // taller than the label.
    tipLabel_->move(pixelsX(50), 0);
    // Under the pointer, in the coordinates of the window that holds the box.
    const QPoint pointer(pixelsX(currentX_), pixelsY(currentY_ + kOffsetBelowPointer));
    QWidget* holder = tipBox_->parentWidget();
    // The box belongs to another window than the map, so the point goes through global
    // coordinates. Global coordinates are used as they are when the box has no parent.
    const QPoint global = map_->mapToGlobal(pointer);
    tipBox_->move(holder ? holder->mapFromGlobal(global) : global);
    tipBox_->resize(tipLabel_->width() + pixelsX(100), tipLabel_->height() + pixelsY(10));
    tipBox_->show();
    // raise keeps the box above its siblings, the map among them.
    tipBox_->raise();
}

}  // namespace tractview::output
