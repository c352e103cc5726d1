#pragma once

#include <QString>
#include <array>

#include "viewer/mapcomponent/CoordinateSystem.h"
#include "viewer/mapcomponent/Layer.h"

namespace mapcomponent {

// A georeferenced image (GeoTIFF, or any GDAL image with a world file), read at the
// resolution of the output each time it is drawn, so overviews are used when present.
// An image without georeference, with a rotated grid or that GDAL cannot read shows
// nothing and has no extent. An image in another known system than the map's is warped
// into the map's once, when it is set (into memory when it is small enough).
class ImageLayer : public Layer {
  public:
    ImageLayer() = default;
    ~ImageLayer() override;
    ImageLayer(const ImageLayer&) = delete;
    ImageLayer& operator=(const ImageLayer&) = delete;

    int LayerType() const override { return 1; }
    QString file() const { return file_; }
    // The path as the project stores it; false when the image cannot be used. With a
    // known `target` (the map's system), an image in another known system is warped
    // into it; an image whose system is unknown keeps its own coordinates.
    bool setFile(const QString& path, const CoordinateSystem& target = {});
    // The image's own system; unknown when it names none.
    const CoordinateSystem& coordinateSystem() const { return system_; }
    bool valid() const { return dataset_ != nullptr; }

    Rectangle extent() const override;
    void draw(DrawContext& ctx) override;

  private:
    void close();

    QString file_;
    CoordinateSystem system_;
    void* source_ = nullptr;   // the file, when dataset_ is its warped view
    void* dataset_ = nullptr;  // what is drawn
    std::array<double, 6> transform_{};
    int width_ = 0;
    int height_ = 0;
};

}  // namespace mapcomponent
