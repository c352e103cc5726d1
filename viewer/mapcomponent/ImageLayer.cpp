/*
 * Opens a raster through GDAL, accepts it only with a north-up geotransform, and draws just the
 * pixels a view shows. setFile must succeed before extent or draw do anything. close releases the
 * cached picture and the warp before the dataset handle they read from. draw builds one Picture
 * per view extent and size, either by a direct windowed read (readPicture) or through ImageWarp
 * when the image's known system differs from the map's. It reuses that Picture while the view is
 * unchanged.
 */
#include "viewer/mapcomponent/ImageLayer.h"

#include <gdal.h>
#include <ogr_spatialref.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

#include "viewer/mapcomponent/DrawContext.h"
#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/GeoDataset.h"
#include "viewer/mapcomponent/ImagePixels.h"
#include "viewer/mapcomponent/ImageWarp.h"

namespace mapcomponent {

// Downcasts on the type code 1 that ImageLayer::LayerType returns; any other code yields null.
ImageLayer* Layer::asImageLayer() {
    return LayerType() == 1 ? static_cast<ImageLayer*>(this) : nullptr;
}

ImageLayer::ImageLayer() = default;

ImageLayer::~ImageLayer() {
    close();
}

void ImageLayer::close() {
    picture_.reset();
    warp_.reset();  // it reads from the file
    if (dataset_ != nullptr) {
        GDALClose(static_cast<GDALDatasetH>(dataset_));
        dataset_ = nullptr;
    }
}

bool ImageLayer::setFile(const QString& path, const CoordinateSystem& target) {
    close();
    file_ = path;
    // Reset before opening, so a failed open leaves an unknown system rather than the previous
    // file's.
    system_ = {};
    registerGdalDrivers();
    QuietGdalErrors quiet;
    GDALDatasetH ds = GDALOpenEx(fileSystemPath(path).toUtf8().constData(),
                                 GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (ds == nullptr) {
        return false;
    }
    dataset_ = ds;
    system_ =
        CoordinateSystem::fromReference(OGRSpatialReference::FromHandle(GDALGetSpatialRef(ds)));
    const int bands = GDALGetRasterCount(ds);
    // transform_ is GDAL's geotransform: [0] and [3] are the top-left corner, [1] is the pixel
    // width, [5] is the pixel height (negative when north is up), and [2] and [4] are rotation
    // terms. Rotation, a non-positive width, a non-negative height or any non-finite term is
    // rejected, because extent and readPicture assume an axis-aligned grid.
    const bool georeferenced = GDALGetGeoTransform(ds, transform_.data()) == CE_None;
    const bool northUp = transform_[2] == 0 && transform_[4] == 0 && transform_[1] > 0 &&
                         transform_[5] < 0 &&
                         std::all_of(transform_.begin(), transform_.end(),
                                     [](double v) { return std::isfinite(v); });
    width_ = GDALGetRasterXSize(ds);
    height_ = GDALGetRasterYSize(ds);
    if (!georeferenced || !northUp || bands < 1 || width_ <= 0 || height_ <= 0) {
        close();
        return false;
    }
    // Warps only when both systems are known and differ; otherwise the image keeps its own
    // coordinates.
    if (target.isKnown() && system_.isKnown() && !system_.isSame(target)) {
        warp_ = ImageWarp::create(ds, target);
        if (!warp_) {
            close();
            return false;
        }
    }
    return true;
}

Rectangle ImageLayer::extent() const {
    if (dataset_ == nullptr) {
        return Rectangle::none();
    }
    if (warp_) {
        return warp_->extent();
    }
    // For example, transform {1000, 10, 0, 5000, 0, -10} on 200 x 100 pixels gives left 1000, top
    // 5000, right 3000, bottom 4000; the negative [5] keeps top above bottom.
    return Rectangle(transform_[0], transform_[3], transform_[0] + width_ * transform_[1],
                     transform_[3] + height_ * transform_[5]);
}

void ImageLayer::draw(DrawContext& ctx) {
    if (dataset_ == nullptr) {
        return;
    }
    const MapView& view = ctx.view;
    // Rebuilds only when the view's extent or pixel size changed; Rectangle equality compares all
    // four edges exactly.
    if (!picture_ || picture_->view != view.extent() || picture_->size != view.size()) {
        auto picture = std::make_unique<Picture>(Picture{view.extent(), view.size(), {}, {}});
        // A view that misses the image stores a Picture with a null image as success, so nothing
        // is read again until the view changes.
        const bool read = view.extent().intersects(extent())
                              ? (warp_ ? warpPicture(view, *picture) : readPicture(view, *picture))
                              : true;
        if (!read) {
            picture_.reset();  // tried again on the next draw
            return;
        }
        picture_ = std::move(picture);
    }
    if (!picture_->image.isNull()) {
        ctx.painter.drawImage(picture_->target, picture_->image);
    }
}

bool ImageLayer::readPicture(const MapView& view, Picture& picture) const {
    const Rectangle shown = view.extent();
    // The source window that covers the view, widened to whole pixels.
    const double x0 = std::max(0.0, std::floor((shown.left - transform_[0]) / transform_[1]));
    const double x1 =
        std::min(double(width_), std::ceil((shown.right - transform_[0]) / transform_[1]));
    // Rows grow downwards while y falls. With top 5000, pixel height -10 and a view top of 4800,
    // (4800 - 5000) / -10 = 20, so y0 = 20. Each bound is clamped to the grid.
    const double y0 = std::max(0.0, std::floor((shown.top - transform_[3]) / transform_[5]));
    const double y1 =
        std::min(double(height_), std::ceil((shown.bottom - transform_[3]) / transform_[5]));
    // A window that is empty after clamping succeeds with a null image.
    if (!(x1 > x0 && y1 > y0)) {
        return true;
    }
    const QPointF topLeft =
        view.toPixel(transform_[0] + x0 * transform_[1], transform_[3] + y0 * transform_[5]);
    const QPointF bottomRight =
        view.toPixel(transform_[0] + x1 * transform_[1], transform_[3] + y1 * transform_[5]);
    picture.target = QRectF(topLeft, bottomRight);
    // Read no more pixels than the output shows, nor more than the window has; the
    // target spans the view plus at most one source pixel on each side.
    const int columns = std::clamp(int(std::ceil(picture.target.width())), 1, int(x1 - x0));
    // Sizes the read to the output. Zoomed in, a 100-column window under 300.4 output pixels reads
    // clamp(301, 1, 100) = 100 columns. Zoomed out, 2000 columns under 300.4 pixels read 301, and
    // GDAL downsamples. The window is at least one pixel, so the clamp's lower bound never exceeds
    // its upper one.
    const int rows = std::clamp(int(std::ceil(picture.target.height())), 1, int(y1 - y0));
    ImagePixels pixels;
    if (!pixels.read(dataset_, int(x0), int(y0), int(x1 - x0), int(y1 - y0), columns, rows)) {
        return false;
    }
    picture.image = pixels.picture();
    // A null image from a successful read counts as failure, so draw retries it.
    return !picture.image.isNull();
}

bool ImageLayer::warpPicture(const MapView& view, Picture& picture) const {
    // The output pixels that the image covers in the view, whole pixels.
    const Rectangle shown = view.extent(), image = warp_->extent();
    // The part of the warped extent inside the view, converted to view pixels at its top-left and
    // bottom-right corners.
    const QPointF from =
        view.toPixel(std::max(shown.left, image.left), std::min(shown.top, image.top));
    const QPointF to =
        view.toPixel(std::min(shown.right, image.right), std::max(shown.bottom, image.bottom));
    // Rounds outward to whole pixels, then maps those pixel corners back with toMap, so the
    // requested area matches target exactly. For example, from (10.3, 4.7) and to (50.2, 30.1)
    // give first (10, 4), 41 columns and 27 rows.
    const QPoint first(int(std::floor(from.x())), int(std::floor(from.y())));
    const QPoint last(int(std::ceil(to.x())), int(std::ceil(to.y())));
    // At least one pixel, even for a degenerate intersection.
    const int columns = std::max(1, last.x() - first.x());
    const int rows = std::max(1, last.y() - first.y());
    const Point topLeft = view.toMap(QPointF(first));
    const Point bottomRight = view.toMap(QPointF(first.x() + columns, first.y() + rows));
    picture.target = QRectF(first.x(), first.y(), columns, rows);
    picture.image = warp_->picture(Rectangle(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y),
                                   columns, rows);
    return !picture.image.isNull();
}

}  // namespace mapcomponent
