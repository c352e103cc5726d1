// The scale of miles: an alternating two-colour bar of equal intervals of a
// pleasant length (1, 2, 2.5 or 5 times a power of ten miles), numbered below,
// with an optional title above, measured on a map's current extent and drawn on
// a surface whose positions are in twips.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "viewer/mapcomponent/Color.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/output/PictureBox.h"
#include "viewer/output/ScaleBarLayout.h"

class QPainter;
class QPaintDevice;

namespace tractview::output {

// Raised after the unsupported-units message: the program ends on it.
class InvalidMapUnits : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class cScalebar {
  public:
    cScalebar() = default;
    cScalebar(const cScalebar&) = delete;
    cScalebar& operator=(const cScalebar&) = delete;

    mapcomponent::Map* Map() const { return map_; }
    void setMap(mapcomponent::Map* map) { map_ = map; }

    // The surface: a picture box, which keeps the drawing and lends its colours and
    // font, or any paint device (drawn on directly, over white, in black).
    PictureBox* Picturebox() const { return box_; }
    void setPicturebox(PictureBox* box);
    void setPicturebox(QPaintDevice* device);
    // The surface's size in twips; empty without one.
    QSizeF surfaceSizeTwips() const;

    // Smallest wanted interval, in inches on the map display.
    float MinTicSpace() const { return minTicSpace_; }
    void setMinTicSpace(float inches) { minTicSpace_ = inches; }

    // "METERS", "DD" or "FEET" in any case; anything else shows the unsupported-units
    // message, keeps the units unchanged and throws InvalidMapUnits.
    const std::string& mapUnits() const { return mapUnits_; }
    void setMapUnits(const std::string& units);

    bool AdjustForLatitude() const { return adjustForLatitude_; }
    void setAdjustForLatitude(bool adjust) { adjustForLatitude_ = adjust; }

    mapcomponent::Color BarColor1() const { return barColor1_; }
    void setBarColor1(mapcomponent::Color color) { barColor1_ = color; }
    mapcomponent::Color BarColor2() const { return barColor2_; }
    void setBarColor2(mapcomponent::Color color) { barColor2_ = color; }
    mapcomponent::Color TextColor() const { return textColor_; }
    void setTextColor(mapcomponent::Color color) { textColor_ = color; }

    // In pixels of the surface; 0 or less is stored as 1.
    std::int16_t BarWidth() const { return barWidth_; }
    void setBarWidth(std::int16_t pixels);
    // A ScaleTextStyle; a value outside 0..2 is stored as 1.
    std::int16_t ScaleText() const { return scaleText_; }
    void setScaleText(std::int16_t style);
    // Kept for the host; drawing does not use it.
    std::int16_t Orientation() const { return orientation_; }
    void setOrientation(std::int16_t orientation) { orientation_ = orientation; }

    // Miles per inch of the map display; 0 without a map or known units.
    double MilesPerInch() const;
    static double NiceTickValue(double target);

    // Redraws the bar for the map's current extent. When the numbers make no bar
    // (no map, no units, no surface) the surface is left as it was.
    void DrawScaleBar();

    // Draws the bar as the surface would show it, stretched over target (in the
    // painter's coordinates) on the given background: the printed copy.
    void drawInto(QPainter& painter, const QRectF& target, const QColor& background) const;

  private:
    struct Surface {
        QSizeF twips;
        QSizeF twipsPerPixel;
        QColor backColor;
        QColor foreColor;
        QFont font;
    };
    bool surfaceInfo(Surface& surface) const;
    std::optional<ScaleBarLayout> layoutFor(const Surface& surface) const;
    // Paints with the painter's coordinates in the surface's twips.
    void paint(QPainter& painter, const ScaleBarLayout& layout, const Surface& surface) const;

    QPointer<mapcomponent::Map> map_;
    QPointer<PictureBox> box_;
    QPaintDevice* device_ = nullptr;
    float minTicSpace_ = 0.25f;
    std::string mapUnits_;
    bool adjustForLatitude_ = true;
    mapcomponent::Color barColor1_ = mapcomponent::rgbColor(0, 0, 0);
    mapcomponent::Color barColor2_ = mapcomponent::rgbColor(255, 0, 0);
    mapcomponent::Color textColor_ = mapcomponent::rgbColor(0, 0, 0);
    std::int16_t barWidth_ = 4;
    std::int16_t scaleText_ = OneInchEquals;
    std::int16_t orientation_ = 0;
};

}  // namespace tractview::output
