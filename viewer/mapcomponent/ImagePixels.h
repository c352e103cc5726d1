// A window of a GDAL image read at a chosen size, and its pixels as colours.
#pragma once

#include <QImage>
#include <QRgb>
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace mapcomponent {

// Colour from three bands, or one band of grey or palette indexes; transparency from an
// alpha band after them. Colours are premultiplied, as the map's picture is.
class ImagePixels {
  public:
    // Reads the window at (x, y) of `width` x `height` of `dataset` (a GDALDatasetH) as
    // `columns` x `rows` pixels (GDAL takes overviews when they fit); false when GDAL
    // fails.
    bool read(void* dataset, int x, int y, int width, int height, int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The colour of a pixel read.
    QRgb at(int column, int row) const {
        const unsigned char* p = bytes_.data() + (std::size_t(row) * columns_ + column) * channels_;
        const int opacity = alpha_ ? p[colorBands_] : 255;
        if (colorBands_ == 3) {
            return qPremultiply(qRgba(p[0], p[1], p[2], opacity));
        }
        const QRgb color = palette_[p[0]];
        return qPremultiply(
            qRgba(qRed(color), qGreen(color), qBlue(color), std::min(qAlpha(color), opacity)));
    }
    // All the pixels read.
    QImage picture() const;

  private:
    std::vector<unsigned char> bytes_;  // pixel by pixel, channels_ bytes each
    int columns_ = 0, rows_ = 0;
    int colorBands_ = 1, channels_ = 1;
    bool alpha_ = false;
    std::array<QRgb, 256> palette_{};  // grey, or the image's palette
};

}  // namespace mapcomponent
