#include "viewer/mapcomponent/ImageWarp.h"

#include <gdal.h>
#include <gdal_alg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "viewer/mapcomponent/GdalSupport.h"
#include "viewer/mapcomponent/ImagePixels.h"

namespace mapcomponent {

namespace {

constexpr double kMaxWindowRatio = 4;

// Points along the edges of the rectangle from (x0, y0) to (x1, y1) moved through
// `transformer` (towards the source when `inverse`): the rectangle around those that
// moved, and whether all did. A projection keeps an outline on the outline, so the edges
// suffice.
struct MovedOutline {
    Rectangle bounds = Rectangle::none();
    bool complete = true;
};

MovedOutline moveOutline(void* transformer, bool inverse, double x0, double y0, double x1,
                         double y1) {
    constexpr int kSteps = 100;
    std::vector<double> x, y;
    for (int i = 0; i <= kSteps; ++i) {
        const double along = double(i) / kSteps;
        const double ax = x0 + along * (x1 - x0), ay = y0 + along * (y1 - y0);
        x.insert(x.end(), {ax, ax, x0, x1});
        y.insert(y.end(), {y0, y1, ay, ay});
    }
    std::vector<double> z(x.size(), 0);
    std::vector<int> moved(x.size(), 0);
    GDALGenImgProjTransform(transformer, inverse ? TRUE : FALSE, int(x.size()), x.data(), y.data(),
                            z.data(), moved.data());
    MovedOutline outline;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (moved[i] && std::isfinite(x[i]) && std::isfinite(y[i])) {
            outline.bounds = outline.bounds.united(Rectangle(x[i], y[i], x[i], y[i]));
        } else {
            outline.complete = false;
        }
    }
    return outline;
}

// Where the image lands in the target system. When part of its outline cannot be moved
// (it reaches a pole or past the target's edge), GDAL's own search over the whole image.
Rectangle footprint(GDALDatasetH ds, void* transformer) {
    const MovedOutline outline =
        moveOutline(transformer, false, 0, 0, GDALGetRasterXSize(ds), GDALGetRasterYSize(ds));
    if (outline.complete) {
        return outline.bounds;
    }
    std::array<double, 6> grid{};
    std::array<double, 4> bounds{};  // min x, min y, max x, max y
    int columns = 0, rows = 0;
    if (GDALSuggestedWarpOutput2(ds, GDALGenImgProjTransform, transformer, grid.data(), &columns,
                                 &rows, bounds.data(), 0) != CE_None) {
        return Rectangle::none();
    }
    return Rectangle(bounds[0], bounds[3], bounds[2], bounds[1]);
}

// How many of the image's pixels one pixel of the view spans at the view's centre, in
// the direction where it spans fewest (at least 1): the image is read at that
// resolution. The rectangle around the pieces of the image a view shows is no measure:
// it grows with the bending of the image's rows and columns.
double imagePixelsPerViewPixel(void* transformer, const Rectangle& area, int columns, int rows) {
    const Point centre = area.center();
    const double pixelWidth = area.width() / columns, pixelHeight = area.height() / rows;
    double x[3] = {centre.X, centre.X + pixelWidth, centre.X};
    double y[3] = {centre.Y, centre.Y, centre.Y - pixelHeight};
    double z[3] = {};
    int moved[3] = {};
    GDALGenImgProjTransform(transformer, TRUE, 3, x, y, z, moved);
    if (!(moved[0] && moved[1] && moved[2])) {
        return 1;
    }
    const double across = std::hypot(x[1] - x[0], y[1] - y[0]);
    const double down = std::hypot(x[2] - x[0], y[2] - y[0]);
    const double span = std::min(across, down);
    return std::isfinite(span) ? std::max(1.0, span) : 1.0;
}

// Where the pixel centres of a view of `columns` x `rows` over `area` lie in the image:
// moved exactly on a grid of every kStep-th pixel, and in between interpolated from the
// four grid points around, which errs by far less than a pixel for any projection that
// is smooth over kStep pixels. Cells next to a grid point that cannot be moved (past
// the edge of a projection) move each of their pixels exactly.
class SourcePlaces {
  public:
    static constexpr int kStep = 16;

    SourcePlaces(void* transformer, const Rectangle& area, int columns, int rows)
        : transformer_(transformer),
          area_(area),
          columns_(columns),
          pixelWidth_(area.width() / columns),
          pixelHeight_(area.height() / rows),
          gridColumns_(columns / kStep + 2),
          gridRows_(rows / kStep + 2) {
        const std::size_t count = std::size_t(gridColumns_) * gridRows_;
        gridX_.resize(count);
        gridY_.resize(count);
        std::vector<double> z(count, 0);
        std::vector<int> moved(count, 0);
        for (int r = 0; r < gridRows_; ++r) {
            for (int c = 0; c < gridColumns_; ++c) {
                gridX_[r * gridColumns_ + c] = easting(c * kStep);
                gridY_[r * gridColumns_ + c] = northing(r * kStep);
            }
        }
        GDALGenImgProjTransform(transformer_, TRUE, int(count), gridX_.data(), gridY_.data(),
                                z.data(), moved.data());
        gridMoved_.assign(moved.begin(), moved.end());
    }

    // The places of the pixels of `row`; moved[i] false where pixel i has none.
    void row(int row, std::vector<double>& x, std::vector<double>& y,
             std::vector<char>& moved) const {
        x.resize(columns_);
        y.resize(columns_);
        moved.assign(columns_, 0);
        const int r = row / kStep;
        const double down = double(row - r * kStep) / kStep;
        exact_.clear();
        for (int c = 0; c * kStep < columns_; ++c) {
            const int first = c * kStep, end = std::min(columns_, first + kStep);
            const std::size_t at = std::size_t(r) * gridColumns_ + c;
            const std::size_t below = at + gridColumns_;
            if (!(gridMoved_[at] && gridMoved_[at + 1] && gridMoved_[below] &&
                  gridMoved_[below + 1])) {
                for (int column = first; column < end; ++column) {
                    exact_.push_back(column);
                }
                continue;
            }
            // Down the cell's two sides, then linearly across.
            const double leftX = gridX_[at] + down * (gridX_[below] - gridX_[at]);
            const double leftY = gridY_[at] + down * (gridY_[below] - gridY_[at]);
            const double rightX = gridX_[at + 1] + down * (gridX_[below + 1] - gridX_[at + 1]);
            const double rightY = gridY_[at + 1] + down * (gridY_[below + 1] - gridY_[at + 1]);
            const double stepX = (rightX - leftX) / kStep, stepY = (rightY - leftY) / kStep;
            for (int column = first; column < end; ++column) {
                x[column] = leftX + (column - first) * stepX;
                y[column] = leftY + (column - first) * stepY;
                moved[column] = 1;
            }
        }
        if (exact_.empty()) {
            return;
        }
        std::vector<double> ex(exact_.size()), ey(exact_.size()), ez(exact_.size(), 0);
        std::vector<int> ok(exact_.size(), 0);
        for (std::size_t i = 0; i < exact_.size(); ++i) {
            ex[i] = easting(exact_[i]);
            ey[i] = northing(row);
        }
        GDALGenImgProjTransform(transformer_, TRUE, int(exact_.size()), ex.data(), ey.data(),
                                ez.data(), ok.data());
        for (std::size_t i = 0; i < exact_.size(); ++i) {
            x[exact_[i]] = ex[i];
            y[exact_[i]] = ey[i];
            moved[exact_[i]] = ok[i] != 0 && std::isfinite(ex[i]) && std::isfinite(ey[i]);
        }
    }

  private:
    // The target coordinates of a pixel centre.
    double easting(int column) const { return area_.left + (column + 0.5) * pixelWidth_; }
    double northing(int row) const { return area_.top - (row + 0.5) * pixelHeight_; }

    void* transformer_;
    Rectangle area_;
    int columns_;
    double pixelWidth_, pixelHeight_;
    int gridColumns_, gridRows_;
    std::vector<double> gridX_, gridY_;
    std::vector<char> gridMoved_;
    mutable std::vector<int> exact_;  // columns of a row to move one by one
};

}  // namespace

std::unique_ptr<ImageWarp> ImageWarp::create(void* source, const CoordinateSystem& target) {
    auto ds = static_cast<GDALDatasetH>(source);
    if (ds == nullptr || !target.isKnown() || GDALGetRasterCount(ds) < 1) {
        return nullptr;
    }
    const std::string dstSrs = "DST_SRS=" + target.wkt().toStdString();
    const char* const transformerOptions[] = {dstSrs.c_str(), nullptr};
    QuietGdalErrors quiet;
    void* transformer =
        GDALCreateGenImgProjTransformer2(ds, nullptr, const_cast<char**>(transformerOptions));
    if (transformer == nullptr) {
        return nullptr;
    }
    const Rectangle extent = footprint(ds, transformer);
    if (!(extent.width() > 0 && extent.height() > 0) || !std::isfinite(extent.width()) ||
        !std::isfinite(extent.height())) {
        GDALDestroyGenImgProjTransformer(transformer);
        return nullptr;
    }
    return std::unique_ptr<ImageWarp>(new ImageWarp(source, transformer, extent));
}

ImageWarp::~ImageWarp() {
    GDALDestroyGenImgProjTransformer(transformer_);
}

QImage ImageWarp::picture(const Rectangle& area, int columns, int rows) const {
    auto source = static_cast<GDALDatasetH>(source_);
    QuietGdalErrors quiet;
    // The part of the image the area shows (all of it when the area's outline cannot be
    // moved back), read no finer than the area's pixels.
    const int width = GDALGetRasterXSize(source), height = GDALGetRasterYSize(source);
    const MovedOutline needed =
        moveOutline(transformer_, true, area.left, area.top, area.right, area.bottom);
    int x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (needed.complete) {
        const auto clampTo = [](double v, int most) {
            return int(std::clamp(v, 0.0, double(most)));
        };
        x0 = clampTo(std::floor(needed.bounds.left) - 1, width);
        x1 = clampTo(std::ceil(needed.bounds.right) + 1, width);
        y0 = clampTo(std::floor(needed.bounds.bottom) - 1, height);  // rows grow downwards
        y1 = clampTo(std::ceil(needed.bounds.top) + 1, height);
        if (x1 <= x0 || y1 <= y0) {
            x0 = y0 = 0, x1 = width, y1 = height;
        }
    }
    // Where the image bends strongly the centre's measure may be too fine elsewhere: the
    // window read never holds more than kMaxWindowRatio times the view's pixels.
    const double windowPixels = double(x1 - x0) * (y1 - y0);
    const double shrink =
        std::max(imagePixelsPerViewPixel(transformer_, area, columns, rows),
                 std::sqrt(windowPixels / (kMaxWindowRatio * double(columns) * rows)));
    const int windowColumns = std::max(1, int(std::ceil((x1 - x0) / shrink)));
    const int windowRows = std::max(1, int(std::ceil((y1 - y0) / shrink)));
    ImagePixels window;
    if (!window.read(source, x0, y0, x1 - x0, y1 - y0, windowColumns, windowRows)) {
        return {};
    }
    const double toColumn = double(windowColumns) / (x1 - x0);
    const double toRow = double(windowRows) / (y1 - y0);

    // Where each of the view's pixel centres lies in the image.
    const SourcePlaces places(transformer_, area, columns, rows);
    QImage result(columns, rows, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    std::vector<double> x, y;
    std::vector<char> moved;
    for (int row = 0; row < rows; ++row) {
        places.row(row, x, y, moved);
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(row));
        for (int column = 0; column < columns; ++column) {
            if (!moved[column] ||
                !(x[column] >= x0 && x[column] < x1 && y[column] >= y0 && y[column] < y1)) {
                continue;
            }
            const int from = std::min(windowColumns - 1, int((x[column] - x0) * toColumn));
            const int at = std::min(windowRows - 1, int((y[column] - y0) * toRow));
            line[column] = window.at(from, at);
        }
    }
    return result;
}

}  // namespace mapcomponent
