/*
 * Gives the widget tests a single QApplication and maps sized in twips, with no layers, showing a
 * given extent.
 */
#include "OutputTestSupport.h"

#include <QApplication>
#include <cmath>

#include "platform/ui/Twips.h"

namespace tractview::output::test {

void ensureApplication() {
    if (QApplication::instance() == nullptr) {
        // QApplication keeps references to argc and argv, so they are static and outlive the call.
        static int argc = 1;
        static char name[] = "viewer_output_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives until the process ends
    }
}

std::unique_ptr<mapcomponent::Map> makeMap(double widthTwips, double heightTwips,
                                           const mapcomponent::Rectangle& extent) {
    ensureApplication();
    auto map = std::make_unique<mapcomponent::Map>();
    // Twips become whole pixels here, so a map's size in twips can differ slightly from the size
    // asked for.
    map->resize(int(std::lround(ui::twipsToPixelsX(widthTwips))),
                int(std::lround(ui::twipsToPixelsY(heightTwips))));
    map->setExtent(extent);
    return map;
}

}  // namespace tractview::output::test
