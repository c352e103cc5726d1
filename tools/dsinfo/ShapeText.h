// Shapes as well-known text and as GeoJSON geometry.
#pragma once

#include <memory>
#include <string>

class EShape;

// Empty text for a nil or empty shape.
std::string ShapeToWkt(const EShape& shape);
// "null" for a nil or empty shape.
std::string ShapeToGeoJson(const EShape& shape);

// A shape from well-known text, or from a GeoJSON geometry when the text
// begins with "{": points, multipoints, (multi)lines and (multi)polygons, with
// z values when given; an empty geometry makes a nil shape. Null, with the
// reason in `error`, when the text is not such a geometry.
std::unique_ptr<EShape> ShapeFromText(const std::string& text, std::string& error);
