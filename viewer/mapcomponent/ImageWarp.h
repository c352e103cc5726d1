// The part of an image in another coordinate system that a view shows, drawn in the
// map's system at the view's resolution (PROJ through GDAL's transformers).
#pragma once

#include <QImage>
#include <memory>

#include "viewer/mapcomponent/CoordinateSystem.h"
#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

class ImageWarp {
  public:
    // The way from the image `source` (a GDALDatasetH, not owned, kept open by the
    // caller while this lives) into `target`; null when GDAL finds none or the image
    // has no georeference.
    static std::unique_ptr<ImageWarp> create(void* source, const CoordinateSystem& target);
    ~ImageWarp();
    ImageWarp(const ImageWarp&) = delete;
    ImageWarp& operator=(const ImageWarp&) = delete;

    // Where the image lands in the target system: the rectangle that holds it.
    const Rectangle& extent() const { return extent_; }
    // A north-up picture of `columns` x `rows` pixels covering `area` of the target
    // system; what lies outside the image is transparent. Each pixel takes the image's
    // pixel nearest to its centre, as an image in the map's system is sampled when
    // drawn. Null when the image cannot be read.
    QImage picture(const Rectangle& area, int columns, int rows) const;

  private:
    ImageWarp(void* source, void* transformer, const Rectangle& extent)
        : source_(source), transformer_(transformer), extent_(extent) {}

    void* source_;
    // From the image's pixels to the target system, made once: PROJ's search for the
    // way between two systems costs more than drawing a view.
    void* transformer_;
    Rectangle extent_;
};

}  // namespace mapcomponent
