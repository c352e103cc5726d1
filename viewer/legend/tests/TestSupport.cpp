/*
 * Shared helpers for the legend tests. They create one offscreen QApplication per process, add
 * feature and image layers to a map, and read pixels of a rendered image at points given in twips
 * of the drawn area. Positions scale linearly from twips to pixels and are truncated.
 */
#include "viewer/legend/tests/TestSupport.h"

#include <QApplication>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/Map.h"

// The font configuration library keeps caches for the life of the process; the leak
// checker would report them after every test that lays out text.
extern "C" const char* __lsan_default_suppressions() {
    // Suppresses leak reports whose stack passes through libfontconfig.
    return "leak:libfontconfig\n";
}

namespace legend::test {

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        // Static because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "legend_tests";
        static char* argv[] = {name, nullptr};
        // Set before the application is built, so the tests run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);  // lives until the process ends
    }
}

mapcomponent::FeatureLayer& addFeatureLayer(mapcomponent::Map& map, const QString& name,
                                            const mapcomponent::Symbol& symbol) {
    auto layer = std::make_shared<mapcomponent::FeatureLayer>();
    layer->setName(name);
    layer->symbol() = symbol;
    map.Layers().add(layer);
    return *layer;
}

void addImageLayer(mapcomponent::Map& map, const QString& name) {
    auto layer = std::make_shared<mapcomponent::ImageLayer>();
    layer->setName(name);
    map.Layers().add(layer);
}

namespace {
QPoint toPixel(const QImage& image, double widthTwips, double heightTwips, QPointF twips) {
    // Scales by image size over twips size, then truncates. For example, x 175 of 350 in an image
    // 100 pixels wide gives pixel 50.
    return QPoint(int(twips.x() * image.width() / widthTwips),
                  int(twips.y() * image.height() / heightTwips));
}
}  // namespace

bool colourNear(const QImage& image, double widthTwips, double heightTwips, QPointF twips,
                const QColor& colour, int radius) {
    const QPoint centre = toPixel(image, widthTwips, heightTwips, twips);
    // Scans a square of side 2 × radius + 1 around the point. Pixels off the image are skipped
    // through valid().
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y) {
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (image.valid(x, y) && image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

QColor colourAt(const QImage& image, double widthTwips, double heightTwips, QPointF twips) {
    // The twips point must map to a pixel inside the image.
    return image.pixelColor(toPixel(image, widthTwips, heightTwips, twips));
}

int countColour(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    }
    return count;
}

}  // namespace legend::test
