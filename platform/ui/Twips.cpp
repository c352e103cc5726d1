/*
 * Converts twips to pixels and back at the primary screen's logical DPI, asked anew on each call,
 * or at kFallbackDpi without a screen. At 96 DPI, 1440 twips are 96 pixels, 15 twips per pixel.
 */
#include "platform/ui/Twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace tractview::ui {

ScreenDpi screenDpi() {
    // A plain QCoreApplication has no screens to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            return {screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
        }
    }
    return {kFallbackDpi, kFallbackDpi};
}

double twipsToPixelsX(double twips) {
    return twipsToPixels(twips, screenDpi().x);
}
double twipsToPixelsY(double twips) {
    return twipsToPixels(twips, screenDpi().y);
}
double pixelsToTwipsX(double pixels) {
    return pixelsToTwips(pixels, screenDpi().x);
}
double pixelsToTwipsY(double pixels) {
    return pixelsToTwips(pixels, screenDpi().y);
}

}  // namespace tractview::ui
