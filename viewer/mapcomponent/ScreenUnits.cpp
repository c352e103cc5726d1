/*
 * Converts between pixels and twips, at 1440 per inch, using the primary screen's logical DPI,
 * which is read afresh on each call. It also maps integer cursor codes to Qt cursors.
 */
#include "viewer/mapcomponent/ScreenUnits.h"

#include <QGuiApplication>
#include <QScreen>

namespace mapcomponent {

namespace {

double dpiX() {
    // primaryScreen needs a QGuiApplication, so with no application or only a QCoreApplication, 96
    // DPI is assumed.
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    return s ? s->logicalDotsPerInchX() : 96.0;
}

double dpiY() {
    QScreen* s = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                     ? QGuiApplication::primaryScreen()
                     : nullptr;
    return s ? s->logicalDotsPerInchY() : 96.0;
}

}  // namespace

double pixelsToTwipsX(double pixels) {
    // At 96 DPI one pixel is 15 twips.
    return pixels * 1440.0 / dpiX();
}
double pixelsToTwipsY(double pixels) {
    return pixels * 1440.0 / dpiY();
}
double twipsToPixelsX(double twips) {
    return twips * dpiX() / 1440.0;
}
double twipsToPixelsY(double twips) {
    return twips * dpiY() / 1440.0;
}

QCursor cursorForCode(int code) {
    switch (code) {
        case 2:
            return Qt::CrossCursor;
        case 11:
            return Qt::WaitCursor;
        case 13:
            return Qt::BusyCursor;
        case 14:
            return Qt::WhatsThisCursor;
        case 53:
            return Qt::OpenHandCursor;
        case 54:
            return Qt::ClosedHandCursor;
        default:
            // Any code not listed gives the arrow.
            return Qt::ArrowCursor;
    }
}

}  // namespace mapcomponent
