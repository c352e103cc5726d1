#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <memory>

#include "viewer/mapcomponent/Symbol.h"

namespace mapcomponent {
class Map;
class FeatureLayer;
}  // namespace mapcomponent

namespace legend::test {

// A QApplication for the widget tests (offscreen).
void ensureApplication();

// Declared first in a fixture, so that widget members find the application.
struct ApplicationFirst {
    ApplicationFirst() { ensureApplication(); }
};

// Adds a feature layer named name on top of the map's layers and returns it.
mapcomponent::FeatureLayer& addFeatureLayer(mapcomponent::Map& map, const QString& name,
                                            const mapcomponent::Symbol& symbol = {});
void addImageLayer(mapcomponent::Map& map, const QString& name);

// Whether some pixel within radius pixels of the twips point (over a box of widthTwips x
// heightTwips drawn as image) has the colour.
bool colourNear(const QImage& image, double widthTwips, double heightTwips, QPointF twips,
                const QColor& colour, int radius = 1);
QColor colourAt(const QImage& image, double widthTwips, double heightTwips, QPointF twips);
int countColour(const QImage& image, const QColor& colour);

}  // namespace legend::test
