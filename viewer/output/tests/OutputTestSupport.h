#pragma once

#include <memory>

#include "viewer/mapcomponent/Map.h"

namespace tractview::output::test {

// A QApplication for the widget tests (offscreen).
void ensureApplication();

// A map without layers, sized in twips, showing extent.
std::unique_ptr<mapcomponent::Map> makeMap(double widthTwips, double heightTwips,
                                           const mapcomponent::Rectangle& extent);

}  // namespace tractview::output::test
