/*
 * Reads a window of a GDAL dataset, resampled to a requested size, into an interleaved byte
 * buffer, and turns it into a premultiplied QImage through at(). read sets the band layout,
 * palette and buffer that at() and picture() use, so it must succeed before either is called.
 */
#include "viewer/mapcomponent/ImagePixels.h"

#include <gdal.h>

#include "viewer/mapcomponent/GdalSupport.h"

namespace mapcomponent {

bool ImagePixels::read(void* dataset, int x, int y, int width, int height, int columns, int rows) {
    auto ds = static_cast<GDALDatasetH>(dataset);
    const int bands = GDALGetRasterCount(ds);
    if (bands < 1 || columns < 1 || rows < 1) {
        return false;
    }
    GDALRasterBandH first = GDALGetRasterBand(ds, 1);
    GDALColorTableH palette = GDALGetRasterColorInterpretation(first) == GCI_PaletteIndex
                                  ? GDALGetRasterColorTable(first)
                                  : nullptr;
    // Three or more bands are colour; one or two are grey or palette indexes. Opacity comes from a
    // fourth band, or from the next band when it is marked alpha. For example, two bands with the
    // second marked alpha give two channels.
    colorBands_ = bands >= 3 ? 3 : 1;
    alpha_ =
        bands > colorBands_ && (bands == 4 || GDALGetRasterColorInterpretation(GDALGetRasterBand(
                                                  ds, colorBands_ + 1)) == GCI_AlphaBand);
    channels_ = colorBands_ + (alpha_ ? 1 : 0);
    for (int i = 0; i < 256; ++i) {
        const GDALColorEntry* e = palette ? GDALGetColorEntry(palette, i) : nullptr;
        // Without a palette, each byte maps to its grey level, so at() handles grey and palette
        // images the same way.
        palette_[i] = e ? qRgba(e->c1, e->c2, e->c3, e->c4) : qRgba(i, i, i, 255);
    }
    columns_ = columns;
    rows_ = rows;
    bytes_.resize(std::size_t(columns) * rows * channels_);
    // All bands in one call: a file that stores them pixel by pixel is read once.
    std::vector<int> bandMap(channels_);
    for (int c = 0; c < channels_; ++c) {
        bandMap[c] = c + 1;
    }
    QuietGdalErrors quiet;
    // Pixel spacing channels_, line spacing channels_ * columns and band spacing 1 interleave the
    // bytes as at() indexes them; GDT_Byte has GDAL convert other data types to bytes.
    return GDALDatasetRasterIO(ds, GF_Read, x, y, width, height, bytes_.data(), columns, rows,
                               GDT_Byte, channels_, bandMap.data(), channels_, channels_ * columns,
                               1) == CE_None;
}

QImage ImagePixels::picture() const {
    QImage picture(columns_, rows_, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < rows_; ++row) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(row));
        for (int column = 0; column < columns_; ++column) {
            line[column] = at(column, row);
        }
    }
    return picture;
}

}  // namespace mapcomponent
