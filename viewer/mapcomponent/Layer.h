#pragma once

#include <QString>
#include <memory>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

class DrawContext;
class FeatureLayer;
class ImageLayer;

// A layer of a map: features from a shapefile (LayerType 0) or an image (LayerType 1).
class Layer {
  public:
    virtual ~Layer() = default;

    virtual int LayerType() const = 0;
    QString Name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    bool Visible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // Inverted when the layer has nothing to show.
    virtual Rectangle extent() const = 0;
    virtual void draw(DrawContext& ctx) = 0;

    FeatureLayer* asFeatureLayer();
    ImageLayer* asImageLayer();

  private:
    QString name_;
    bool visible_ = true;
};

using LayerPtr = std::shared_ptr<Layer>;

}  // namespace mapcomponent
