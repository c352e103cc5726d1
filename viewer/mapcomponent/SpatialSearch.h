#pragma once

#include <cstdint>
#include <vector>

#include "viewer/mapcomponent/FeatureStore.h"
#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {

// Search method codes of SearchShape.
enum SearchMethod : int {
    ExtentOverlap = 0,
    CommonPoint = 1,
    LineCross = 2,
    CommonLine = 3,
    CommonPointOrLineCross = 4,
    EdgeTouchOrAreaIntersect = 5,
    AreaIntersect = 6,
    AreaIntersectNoEdgeTouch = 7,
    ContainedBy = 8,
    Containing = 9,
    ContainedByNoEdgeTouch = 10,
    ContainingNoEdgeTouch = 11,
    PointInPolygon = 12,
    CentroidInPolygon = 13,
    Identical = 14,
};

// Feature numbers in ascending order. `filter`, when given, limits the candidates (one
// flag per feature). Candidates come from the store's R-tree and are then tested exactly
// with GEOS against the prepared search shape. An unknown method or an empty shape finds
// nothing.
std::vector<std::uint32_t> searchByShape(const FeatureStore& store, const Shape& shape, int method,
                                         const std::vector<bool>* filter);
std::vector<std::uint32_t> searchByDistance(const FeatureStore& store, const Shape& shape,
                                            double distance, const std::vector<bool>* filter);

}  // namespace mapcomponent
