#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <array>
#include <memory>

#include "viewer/mapcomponent/CoordinateSystem.h"
#include "viewer/mapcomponent/Layer.h"
#include "viewer/mapcomponent/MapView.h"

namespace mapcomponent {

class ImageWarp;

// A georeferenced image (GeoTIFF, or any GDAL image with a world file), read at the
// resolution of the output, so overviews are used when present. An image in another
// known system than the map's is warped into the map's as it is drawn: only the part the
// view shows, at the view's resolution. The picture made for a view is kept, so drawing
// the same view again (a redraw) costs the same for both kinds. An image without
// georeference, with a rotated grid or that GDAL cannot read shows nothing and has no
// extent.
class ImageLayer : public Layer {
  public:
    ImageLayer();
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
    // What was drawn for one view: `image` (null when nothing shows) at `target`.
    struct Picture {
        Rectangle view;
        QSize size;
        QRectF target;
        QImage image;
    };

    void close();
    // The picture for `view`, read as stored or warped; false when GDAL fails.
    bool readPicture(const MapView& view, Picture& picture) const;
    bool warpPicture(const MapView& view, Picture& picture) const;

    QString file_;
    CoordinateSystem system_;
    void* dataset_ = nullptr;          // the file
    std::unique_ptr<ImageWarp> warp_;  // into the map's system; null when drawn as stored
    std::array<double, 6> transform_{};
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Picture> picture_;  // the last view drawn
};

}  // namespace mapcomponent
