#include "viewer/mapcomponent/LayerList.h"

namespace mapcomponent {

void LayerList::add(LayerPtr layer) {
    if (layer) {
        layers_.insert(layers_.begin(), std::move(layer));
    }
}

LayerPtr LayerList::item(int index) const {
    return index >= 0 && index < count() ? layers_[index] : nullptr;
}

LayerPtr LayerList::item(const QString& name) const {
    for (const LayerPtr& layer : layers_) {
        if (layer->Name().compare(name, Qt::CaseInsensitive) == 0) {
            return layer;
        }
    }
    return nullptr;
}

bool LayerList::MoveTo(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count()) {
        return false;
    }
    LayerPtr layer = layers_[from];
    layers_.erase(layers_.begin() + from);
    layers_.insert(layers_.begin() + to, std::move(layer));
    return true;
}

}  // namespace mapcomponent
