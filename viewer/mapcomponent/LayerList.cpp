/*
 * Keeps the map's layers in a vector whose index 0 is the top layer, so a new layer goes in at the
 * front. Lookups and removal by name ignore case and act on the first match from the top.
 */
#include "viewer/mapcomponent/LayerList.h"

#include <algorithm>

namespace mapcomponent {

void LayerList::add(LayerPtr layer) {
    if (layer) {
        // A null layer is ignored. Adding A and then B gives B at index 0 and A at index 1.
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
    // The `to` position counts in the list after the erase: moving 0 to 2 in [A,B,C] gives
    // [B,C,A].
    layers_.insert(layers_.begin() + to, std::move(layer));
    return true;
}

bool LayerList::remove(const QString& name) {
    const auto found = std::find_if(layers_.begin(), layers_.end(), [&name](const LayerPtr& l) {
        return l->Name().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found == layers_.end()) {
        return false;
    }
    layers_.erase(found);
    return true;
}

}  // namespace mapcomponent
