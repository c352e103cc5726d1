// Shapes as well-known text and as GeoJSON geometry.
#pragma once

#include <string>

class EShape;

// Empty text for a nil or empty shape.
std::string ShapeToWkt(const EShape& shape);
// "null" for a nil or empty shape.
std::string ShapeToGeoJson(const EShape& shape);
