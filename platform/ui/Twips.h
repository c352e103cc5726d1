// Twips, the unit of window positions and distances that the stored layouts
// and tolerances use: 1/1440 inch at the screen's logical resolution.
#pragma once

namespace tractview::ui {

inline constexpr double kTwipsPerInch = 1440.0;

// Used when there is no screen to ask (no QGuiApplication).
inline constexpr double kFallbackDpi = 96.0;

struct ScreenDpi {
    double x;
    double y;
};

// Logical dots per inch of the primary screen, or kFallbackDpi on both axes.
ScreenDpi screenDpi();

constexpr double twipsToPixels(double twips, double dpi) {
    return twips * dpi / kTwipsPerInch;
}
constexpr double pixelsToTwips(double pixels, double dpi) {
    return pixels * kTwipsPerInch / dpi;
}

// At the screen's resolution; round the pixels where whole ones are needed.
double twipsToPixelsX(double twips);
double twipsToPixelsY(double twips);
double pixelsToTwipsX(double pixels);
double pixelsToTwipsY(double pixels);

}  // namespace tractview::ui
