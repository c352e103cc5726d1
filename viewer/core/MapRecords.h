// The map and view records built from the project database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "viewer/mapcomponent/CoordinateSystem.h"

namespace mapcomponent {
class Layer;
}

namespace tractview::core {

struct cMapInfo {
    long MapId = 0;
    std::string MapName;
    std::string Html;  // empty when none
    long DefaultViewId = 0;
    // The system the row names (its optional CoordSys column); empty when none.
    std::string CoordSys;
    // The system the map's layers are drawn in, once they are loaded: the one the row
    // names, else the first layer's that has one; unknown when none does.
    mapcomponent::CoordinateSystem System;
    // Map layers also drawn in the inset map, in loading order.
    std::vector<std::shared_ptr<mapcomponent::Layer>> colInsetLayers;
};

struct cViewInfo {
    long ViewId = 0;
    std::string ViewName;
    std::string Html;
    std::shared_ptr<cMapInfo> ParentMap;
    // Layer names of a view without sub-views, in drawing order; unique.
    std::vector<std::string> colLayers;
};

}  // namespace tractview::core
