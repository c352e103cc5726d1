#pragma once

#include <QString>
#include <vector>

#include "viewer/mapcomponent/Layer.h"

namespace mapcomponent {

// The layers of a map. Index 0 is the top layer: it is drawn last. A new layer goes on top.
class LayerList {
  public:
    int count() const { return int(layers_.size()); }
    void clear() { layers_.clear(); }
    void add(LayerPtr layer);
    // Null when out of range or no layer has the name (compared without regard to case).
    LayerPtr item(int index) const;
    LayerPtr item(const QString& name) const;
    // Takes the layer of that name away; false when none has it.
    bool remove(const QString& name);
    // Moves the layer at `from` to position `to`; false when either is out of range.
    bool MoveTo(int from, int to);

  private:
    std::vector<LayerPtr> layers_;
};

}  // namespace mapcomponent
