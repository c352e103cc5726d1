/*
 * Measures the map's current extent in miles per inch and draws the scale bar in one of two ways:
 * onto a PictureBox's kept picture or a bare device (DrawScaleBar), or stretched into another
 * painter (drawInto). Both paths gather a Surface (size in twips, twips per pixel, colours and
 * font), build a ScaleBarLayout from it, and pass both to paint, which draws in twips. The setters
 * clamp bar widths and styles that are out of range, and setMapUnits rejects unknown units with a
 * message and an exception.
 */
#include "viewer/output/cScalebar.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

#include "platform/ui/Twips.h"
#include "platform/ui/UiService.h"
#include "viewer/output/ScaleBarMath.h"

namespace tractview::output {

namespace {

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// The font of the surface sized in twips, for a painter whose units are twips.
QFont fontInTwips(QFont font, double twipsPerPixel) {
    // A point is 20 twips, so 12 pt becomes a 240-pixel font in a painter scaled to twips; a
    // 16-pixel font at 15 twips per pixel also becomes 240.
    const double twips =
        font.pointSizeF() > 0 ? font.pointSizeF() * 20 : font.pixelSize() * twipsPerPixel;
    // Kept at 1 or more, because setPixelSize needs a positive size.
    font.setPixelSize(std::max(1, int(std::lround(twips))));
    return font;
}

}  // namespace

void cScalebar::setPicturebox(PictureBox* box) {
    box_ = box;
    // Only one surface is held at a time: setting either kind clears the other.
    device_ = nullptr;
}

void cScalebar::setPicturebox(QPaintDevice* device) {
    box_ = nullptr;
    device_ = device;
}

QSizeF cScalebar::surfaceSizeTwips() const {
    Surface surface;
    return surfaceInfo(surface) ? surface.twips : QSizeF();
}

bool cScalebar::surfaceInfo(Surface& surface) const {
    if (box_) {
        surface.twips = QSizeF(box_->widthTwips(), box_->heightTwips());
        surface.twipsPerPixel = QSizeF(box_->twipsPerPixelX(), box_->twipsPerPixelY());
        surface.backColor = box_->backColor();
        surface.foreColor = box_->foreColor();
        surface.font = box_->font();
        return true;
    }
    // A device without a logical DPI cannot be measured and counts as no surface. At 96 DPI a
    // pixel is 15 twips, so an 800-pixel width is 12000 twips.
    if (device_ && device_->logicalDpiX() > 0 && device_->logicalDpiY() > 0) {
        surface.twipsPerPixel = QSizeF(ui::kTwipsPerInch / device_->logicalDpiX(),
                                       ui::kTwipsPerInch / device_->logicalDpiY());
        surface.twips = QSizeF(device_->width() * surface.twipsPerPixel.width(),
                               device_->height() * surface.twipsPerPixel.height());
        surface.backColor = Qt::white;
        surface.foreColor = Qt::black;
        surface.font = QFont();
        return true;
    }
    return false;
}

void cScalebar::setMapUnits(const std::string& units) {
    const std::string upper = upperCase(units);
    // The check ignores case, so "meters" passes.
    if (upper != "METERS" && upper != "DD" && upper != "FEET") {
        const std::string text = "Invalid MapUnits value. Supported Units: METERS, DD, FEET";
        ui::messageBox(text, QCoreApplication::applicationName().toStdString());
        throw InvalidMapUnits(text);
    }
    // The caller's spelling is stored, and MilesPerInch upper-cases it on each use.
    mapUnits_ = units;
}

void cScalebar::setBarWidth(std::int16_t pixels) {
    // Keeps the pen at least one surface pixel wide.
    barWidth_ = pixels <= 0 ? std::int16_t(1) : pixels;
}

void cScalebar::setScaleText(std::int16_t style) {
    // Values such as -1 or 3 are stored as OneInchEquals.
    scaleText_ = style < NoScaleText || style > ScaleOfMiles ? std::int16_t(OneInchEquals) : style;
}

double cScalebar::MilesPerInch() const {
    // Covers a missing map and a zero or NaN display width. The 0 returned here makes
    // layoutScaleBar return no layout.
    if (!map_ || !(map_->widthTwips() > 0)) {
        return 0;
    }
    const mapcomponent::Rectangle extent = map_->Extent();
    const double milesPerUnit =
        milesPerMapUnit(upperCase(mapUnits_), adjustForLatitude_, extent.top, extent.height());
    // Extent width in miles divided by display width in inches: 30000 meters shown on 5 inches
    // gives 30000 × 0.00062137 / 5 ≈ 3.73 miles per inch.
    return extent.width() * milesPerUnit / (map_->widthTwips() / ui::kTwipsPerInch);
}

double cScalebar::NiceTickValue(double target) {
    return niceTickValue(target);
}

std::optional<ScaleBarLayout> cScalebar::layoutFor(const Surface& surface) const {
    return layoutScaleBar(MilesPerInch(), minTicSpace_, surface.twips.width(),
                          surface.twips.height(), scaleText_);
}

void cScalebar::DrawScaleBar() {
    Surface surface;
    if (!surfaceInfo(surface)) {
        return;
    }
    const std::optional<ScaleBarLayout> layout = layoutFor(surface);
    if (!layout) {
        return;
    }
    // With a box, the kept picture is drawn on and the widget repaints afterwards; a bare device
    // is painted directly.
    QPaintDevice* device = box_ ? &box_->picture() : device_;
    QPainter painter(device);
    if (!painter.isActive()) {
        return;
    }
    // Scaling by pixels per twip lets the layout's twips serve as coordinates, and clearing the
    // whole surface removes the old bar first.
    painter.scale(1 / surface.twipsPerPixel.width(), 1 / surface.twipsPerPixel.height());
    painter.fillRect(QRectF(QPointF(0, 0), surface.twips), surface.backColor);
    paint(painter, *layout, surface);
    painter.end();
    if (box_) {
        box_->update();
    }
}

void cScalebar::drawInto(QPainter& painter, const QRectF& target, const QColor& background) const {
    Surface surface;
    // An empty surface would make the stretch below divide by zero.
    if (!surfaceInfo(surface) || surface.twips.isEmpty()) {
        return;
    }
    painter.save();
    painter.fillRect(target, background);
    painter.translate(target.topLeft());
    // The layout is built from the surface's own twips size, so the copy matches the on-screen bar
    // and is only stretched over target.
    painter.scale(target.width() / surface.twips.width(), target.height() / surface.twips.height());
    surface.backColor = background;
    if (const std::optional<ScaleBarLayout> layout = layoutFor(surface)) {
        paint(painter, *layout, surface);
    }
    painter.restore();
}

void cScalebar::paint(QPainter& painter, const ScaleBarLayout& layout,
                      const Surface& surface) const {
    const QColor color1 = mapcomponent::toQColor(barColor1_);
    const QColor color2 = mapcomponent::toQColor(barColor2_);
    // The width is barWidth surface pixels in twips, so 4 pixels at 15 twips per pixel is 60
    // twips. Flat caps keep adjoining intervals from running into each other.
    QPen pen(color2, barWidth_ * surface.twipsPerPixel.width(), Qt::SolidLine, Qt::FlatCap);
    // The colour flips before each interval, so the first is BarColor1 (when the two
    // colours are equal every interval takes BarColor2's value, which is the same).
    QColor fore = color2;
    for (long i = 1; i <= layout.count; ++i) {
        fore = fore == color2 ? color1 : color2;
        pen.setColor(fore);
        painter.setPen(pen);
        painter.drawLine(QPointF(layout.startX + layout.intervalTwips * double(i - 1), layout.barY),
                         QPointF(layout.startX + layout.intervalTwips * double(i), layout.barY));
    }
    // Labels take the surface's fore colour, but when a title is drawn they follow TextColor
    // instead.
    fore = surface.foreColor;

    painter.setFont(fontInTwips(surface.font, surface.twipsPerPixel.height()));
    // The font's pixel size is already in twips, so these metrics measure in the painter's twip
    // units.
    const QFontMetricsF metrics(painter.font(), painter.device());
    auto printAt = [&](double left, double top, const std::string& text) {
        // drawText positions the baseline, so adding the ascent puts the text's top at the given
        // y.
        painter.drawText(QPointF(left, top + metrics.ascent()), QString::fromStdString(text));
    };
    if (!layout.title.empty()) {
        fore = mapcomponent::toQColor(textColor_);
        painter.setPen(fore);
        const double width = metrics.horizontalAdvance(QString::fromStdString(layout.title));
        // The title is centred across the surface with its top at y 0.
        printAt((surface.twips.width() - width) / 2, 0, layout.title);
    }
    painter.setPen(fore);
    for (long i = 0; i <= layout.count; ++i) {
        const std::string& label = layout.labels[std::size_t(i)];
        const double width = metrics.horizontalAdvance(QString::fromStdString(label));
        printAt(layout.labelLeft(i, width), layout.labelY, label);
    }
}

}  // namespace tractview::output
