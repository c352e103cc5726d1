#include "viewer/mapcomponent/ImageLayer.h"

#include <gdal.h>
#include <gdalwarper.h>
#include <ogr_spatialref.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "viewer/mapcomponent/DrawContext.h"
#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/GeoDataset.h"

namespace mapcomponent {

namespace {

// A warped image up to this many bytes is warped once into memory, so each later draw
// reads it as fast as an image in the map's system; a larger one is warped as drawn.
constexpr double kMaxWarpedBytes = 256.0 * 1024 * 1024;

bool isAlpha(GDALDatasetH ds, int band) {
    return GDALGetRasterColorInterpretation(GDALGetRasterBand(ds, band)) == GCI_AlphaBand;
}

// `source` warped into `target`, north up, with an alpha band that hides what lies
// outside the source; null when GDAL cannot warp it. The result may read from `source`:
// the caller closes it after the result.
GDALDatasetH warpedImage(GDALDatasetH source, const CoordinateSystem& target) {
    const int bands = GDALGetRasterCount(source);
    if (bands < 1) {
        return nullptr;
    }
    GDALRasterBandH first = GDALGetRasterBand(source, 1);
    GDALColorTableH palette = GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex
                                  ? GDALGetRasterColorTable(first)
                                  : nullptr;
    const bool hasAlpha = bands > 1 && isAlpha(source, bands);
    const int colorBands = hasAlpha ? bands - 1 : bands;
    GDALWarpOptions* options = GDALCreateWarpOptions();
    GDALWarpInitDefaultBandMapping(options, colorBands);
    if (hasAlpha) {
        options->nSrcAlphaBand = bands;
    }
    options->nDstAlphaBand = colorBands + 1;
    const QByteArray wkt = target.wkt().toUtf8();
    // Palette indexes cannot be blended.
    GDALDatasetH warped =
        GDALAutoCreateWarpedVRT(source, nullptr, wkt.constData(),
                                palette ? GRA_NearestNeighbour : GRA_Bilinear, 0.125, options);
    GDALDestroyWarpOptions(options);
    if (warped == nullptr) {
        return nullptr;
    }
    const double bytes = double(GDALGetRasterXSize(warped)) * GDALGetRasterYSize(warped) *
                         GDALGetRasterCount(warped);
    if (bytes <= kMaxWarpedBytes) {
        GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("MEM"), "", warped, FALSE, nullptr,
                                           nullptr, nullptr);
        if (copy != nullptr) {
            GDALClose(warped);
            warped = copy;
        }
    }
    if (palette != nullptr) {
        GDALRasterBandH band = GDALGetRasterBand(warped, 1);
        GDALSetRasterColorTable(band, palette);
        GDALSetRasterColorInterpretation(band, GCI_PaletteIndex);
    }
    return warped;
}

}  // namespace

ImageLayer* Layer::asImageLayer() {
    return LayerType() == 1 ? static_cast<ImageLayer*>(this) : nullptr;
}

ImageLayer::~ImageLayer() {
    close();
}

void ImageLayer::close() {
    // The warped view first: it reads from the file.
    for (void** handle : {&dataset_, &source_}) {
        if (*handle != nullptr) {
            GDALClose(static_cast<GDALDatasetH>(*handle));
            *handle = nullptr;
        }
    }
}

bool ImageLayer::setFile(const QString& path, const CoordinateSystem& target) {
    close();
    file_ = path;
    system_ = {};
    registerGdalDrivers();
    QuietGdalErrors quiet;
    GDALDatasetH ds = GDALOpenEx(fileSystemPath(path).toUtf8().constData(),
                                 GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds == nullptr) {
        return false;
    }
    system_ =
        CoordinateSystem::fromReference(OGRSpatialReference::FromHandle(GDALGetSpatialRef(ds)));
    if (target.isKnown() && system_.isKnown() && !system_.isSame(target)) {
        GDALDatasetH warped = warpedImage(ds, target);
        if (warped == nullptr) {
            GDALClose(ds);
            return false;
        }
        source_ = ds;
        ds = warped;
    }
    const int bands = GDALGetRasterCount(ds);
    const bool georeferenced = GDALGetGeoTransform(ds, transform_.data()) == CE_None;
    const bool northUp = transform_[2] == 0 && transform_[4] == 0 && transform_[1] > 0 &&
                         transform_[5] < 0 &&
                         std::all_of(transform_.begin(), transform_.end(),
                                     [](double v) { return std::isfinite(v); });
    width_ = GDALGetRasterXSize(ds);
    height_ = GDALGetRasterYSize(ds);
    if (!georeferenced || !northUp || bands < 1 || width_ <= 0 || height_ <= 0) {
        dataset_ = ds;
        close();
        return false;
    }
    dataset_ = ds;
    return true;
}

Rectangle ImageLayer::extent() const {
    if (dataset_ == nullptr) {
        return Rectangle::none();
    }
    return Rectangle(transform_[0], transform_[3], transform_[0] + width_ * transform_[1],
                     transform_[3] + height_ * transform_[5]);
}

void ImageLayer::draw(DrawContext& ctx) {
    if (dataset_ == nullptr) {
        return;
    }
    auto ds = static_cast<GDALDatasetH>(dataset_);
    const Rectangle view = ctx.view.extent();
    const Rectangle image = extent();
    if (!view.intersects(image)) {
        return;
    }
    // The source window that covers the view, widened to whole pixels.
    const double x0 = std::max(0.0, std::floor((view.left - transform_[0]) / transform_[1]));
    const double x1 =
        std::min(double(width_), std::ceil((view.right - transform_[0]) / transform_[1]));
    const double y0 = std::max(0.0, std::floor((view.top - transform_[3]) / transform_[5]));
    const double y1 =
        std::min(double(height_), std::ceil((view.bottom - transform_[3]) / transform_[5]));
    if (!(x1 > x0 && y1 > y0)) {
        return;
    }
    const QPointF topLeft =
        ctx.view.toPixel(transform_[0] + x0 * transform_[1], transform_[3] + y0 * transform_[5]);
    const QPointF bottomRight =
        ctx.view.toPixel(transform_[0] + x1 * transform_[1], transform_[3] + y1 * transform_[5]);
    const QRectF target(topLeft, bottomRight);
    // Read no more pixels than the output shows, nor more than the window has; the
    // target spans the view plus at most one source pixel on each side.
    const int bufWidth = std::clamp(int(std::ceil(target.width())), 1, int(x1 - x0));
    const int bufHeight = std::clamp(int(std::ceil(target.height())), 1, int(y1 - y0));

    // Colour from three bands, or one band of grey or palette indexes; transparency
    // from an alpha band after them (a warped image has one).
    const int bands = GDALGetRasterCount(ds);
    GDALRasterBandH first = GDALGetRasterBand(ds, 1);
    GDALColorTableH palette = GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex
                                  ? GDALGetRasterColorTable(first)
                                  : nullptr;
    const int colorBands = bands >= 3 ? 3 : 1;
    const bool alpha =
        bands > colorBands && (bands == 4 || GDALGetRasterColorInterpretation(GDALGetRasterBand(
                                                 ds, colorBands + 1)) == GCI_AlphaBand);
    const int channels = colorBands + (alpha ? 1 : 0);
    std::vector<GByte> pixels(std::size_t(bufWidth) * bufHeight * channels);
    QuietGdalErrors quiet;
    for (int c = 0; c < channels; ++c) {
        GDALRasterBandH band = GDALGetRasterBand(ds, c + 1);
        if (GDALRasterIO(band, GF_Read, int(x0), int(y0), int(x1 - x0), int(y1 - y0),
                         pixels.data() + c, bufWidth, bufHeight, GDT_Byte, channels,
                         channels * bufWidth) != CE_None) {
            return;
        }
    }
    QImage picture(bufWidth, bufHeight, QImage::Format_ARGB32);
    for (int y = 0; y < bufHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        const GByte* src = pixels.data() + std::size_t(y) * bufWidth * channels;
        for (int x = 0; x < bufWidth; ++x, src += channels) {
            const int opacity = alpha ? src[colorBands] : 255;
            if (colorBands == 3) {
                line[x] = qRgba(src[0], src[1], src[2], opacity);
            } else if (palette != nullptr) {
                const GDALColorEntry* e = GDALGetColorEntry(palette, src[0]);
                line[x] = e ? qRgba(e->c1, e->c2, e->c3, std::min<int>(e->c4, opacity))
                            : qRgba(src[0], src[0], src[0], opacity);
            } else {
                line[x] = qRgba(src[0], src[0], src[0], opacity);
            }
        }
    }
    ctx.painter.drawImage(target, picture);
}

}  // namespace mapcomponent
