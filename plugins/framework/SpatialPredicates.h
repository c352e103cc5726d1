// Shape-against-shape tests of the search methods, through GEOS.
#pragma once

#include <optional>

class EShape;

// Whether `feature` meets `method` (0..14, see EFeatureTable::SearchMethod)
// against `search`; nullopt for an unknown method. Shapes GEOS cannot read
// meet nothing.
std::optional<bool> ShapeMeetsMethod(const EShape& feature, const EShape& search, int method);

// Whether the two shapes lie within `distance` of each other.
bool ShapesWithinDistance(const EShape& a, const EShape& b, double distance);
