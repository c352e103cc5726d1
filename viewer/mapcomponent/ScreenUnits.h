#pragma once

#include <QCursor>

namespace mapcomponent {

// Twips <-> pixels at the screen's logical resolution, and cursors by code.
double pixelsToTwipsX(double pixels);
double pixelsToTwipsY(double pixels);
double twipsToPixelsX(double twips);
double twipsToPixelsY(double twips);
QCursor cursorForCode(int code);

}  // namespace mapcomponent
