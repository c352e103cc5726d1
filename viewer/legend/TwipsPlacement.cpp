/*
 * Stores each widget's twips rectangle as a dynamic Qt property and sets its pixel geometry from
 * it, rounding each coordinate separately. twipsRect reads the property back, so moves computed
 * from it add up in twips with no pixel rounding drift.
 */
#include "viewer/legend/TwipsPlacement.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

#include "platform/ui/Twips.h"

namespace legend {

namespace {
const char* const kTwipsProperty = "legendTwipsRect";

int px(double twips, double (*convert)(double)) {
    return int(std::lround(convert(twips)));
}
}  // namespace

void placeTwips(QWidget* widget, const QRectF& twips) {
    using namespace tractview::ui;
    widget->setProperty(kTwipsProperty, twips);
    widget->setGeometry(px(twips.left(), twipsToPixelsX), px(twips.top(), twipsToPixelsY),
                        px(twips.width(), twipsToPixelsX), px(twips.height(), twipsToPixelsY));
}

QRectF twipsRect(const QWidget* widget) {
    // A widget that was never placed has no property; the conversion then gives an empty rectangle
    // at 0, 0.
    return widget->property(kTwipsProperty).toRectF();
}

}  // namespace legend
