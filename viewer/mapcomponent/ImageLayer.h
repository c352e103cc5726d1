#pragma once

#include <QString>
#include <array>

#include "viewer/mapcomponent/Layer.h"

namespace mapcomponent {

// A georeferenced image (GeoTIFF, or any GDAL image with a world file), read at the
// resolution of the output each time it is drawn, so overviews are used when present.
// An image without georeference, with a rotated grid or that GDAL cannot read shows
// nothing and has no extent.
class ImageLayer : public Layer {
  public:
    ImageLayer() = default;
    ~ImageLayer() override;
    ImageLayer(const ImageLayer&) = delete;
    ImageLayer& operator=(const ImageLayer&) = delete;

    int LayerType() const override { return 1; }
    QString file() const { return file_; }
    // The path as the project stores it; false when the image cannot be used.
    bool setFile(const QString& path);
    bool valid() const { return dataset_ != nullptr; }

    Rectangle extent() const override;
    void draw(DrawContext& ctx) override;

  private:
    void close();

    QString file_;
    void* dataset_ = nullptr;
    std::array<double, 6> transform_{};
    int width_ = 0;
    int height_ = 0;
};

}  // namespace mapcomponent
