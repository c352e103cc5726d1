/*
 * Checks the text forms of framework shapes. ShapeToWkt and ShapeToGeoJson write points, lines,
 * multipoints and polygons, and ShapeFromText reads well-known text or GeoJSON back into a shape.
 * The polygon cases show that rings are grouped into polygons by containment, not by their order
 * or orientation. Parsed shapes are written back through ShapeToWkt, so the table checks reading
 * and writing together.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "plugins/framework/Shapes.h"
#include "tools/dsinfo/ShapeText.h"

namespace {

// Adds one closed five-vertex ring as a single part, running from (x0,y0) through (x1,y0), (x1,y1)
// and (x0,y1) back to the start.
void AddSquare(EMultiShape& shape, double x0, double y0, double x1, double y1) {
    const EVertex ring[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    shape.AddPart(ring);
}

TEST(ShapeText, PolygonRingsGroupByNesting) {
    EPolygon holed;  // the hole is given first and with the same orientation
    AddSquare(holed, 2, 2, 3, 3);
    // The outer square comes second, yet it leads the output with the 2..3 square as its hole,
    // because that square lies inside it.
    AddSquare(holed, 0, 0, 10, 10);
    EXPECT_EQ(ShapeToWkt(holed),
              "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 3, 2 2))");

    EPolygon islands;
    AddSquare(islands, 0, 0, 1, 1);
    AddSquare(islands, 5, 5, 6, 6);
    // Neither square contains the other, so each becomes its own polygon and the result is a
    // MultiPolygon.
    EXPECT_EQ(ShapeToGeoJson(islands),
              "{\"type\":\"MultiPolygon\",\"coordinates\":[[[[0,0],[1,0],[1,1],[0,1],[0,0]]],"
              "[[[5,5],[6,5],[6,6],[5,6],[5,5]]]]}");

    EPolygon open;  // an unclosed ring is closed; a two-point ring is dropped
    const EVertex triangle[] = {{0, 0}, {4, 0}, {0, 3}};
    const EVertex sliver[] = {{9, 9}, {9, 10}};
    open.AddPart(triangle);
    open.AddPart(sliver);
    // The triangle gains its first vertex (0 0) at the end, and the two-point sliver is absent
    // from the output.
    EXPECT_EQ(ShapeToWkt(open), "POLYGON ((0 0, 4 0, 0 3, 0 0))");
}

TEST(ShapeText, PointsLinesAndNothing) {
    EXPECT_EQ(ShapeToWkt(EPoint(1.5, -2)), "POINT (1.5 -2)");
    EXPECT_EQ(ShapeToGeoJson(EPoint(1.5, -2)), "{\"type\":\"Point\",\"coordinates\":[1.5,-2]}");
    ELine line;
    const EVertex a[] = {{0, 0}, {1, 1}};
    const EVertex b[] = {{2, 2}, {3, 3}, {4, 2}};
    line.AddPart(a);
    // With one part the shape is written as a LINESTRING; adding a second turns the same shape
    // into a MULTILINESTRING.
    EXPECT_EQ(ShapeToWkt(line), "LINESTRING (0 0, 1 1)");
    line.AddPart(b);
    EXPECT_EQ(ShapeToWkt(line), "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))");
    EMultiPoint points;
    points.AddPart(a);
    EXPECT_EQ(ShapeToWkt(points), "MULTIPOINT ((0 0), (1 1))");
    EXPECT_EQ(ShapeToGeoJson(points), "{\"type\":\"MultiPoint\",\"coordinates\":[[0,0],[1,1]]}");
    // An empty shape gives empty WKT, while GeoJSON writes null.
    EXPECT_EQ(ShapeToWkt(ELine()), "");
    EXPECT_EQ(ShapeToGeoJson(ENilShape()), "null");
    EPoint bad(NAN, 1);
    // A NaN coordinate is written as JSON null, since JSON has no number form for NaN.
    EXPECT_EQ(ShapeToGeoJson(bad), "{\"type\":\"Point\",\"coordinates\":[null,1]}");
}

TEST(ShapeText, ShapesFromWellKnownTextAndGeoJson) {
    struct Case {
        const char* text;
        int type;         // EShape type code, 0 when refused
        const char* wkt;  // written back, or the reason it was refused
    };
    const Case cases[] = {
        {"POINT (5 6)", EShape::kPoint, "POINT (5 6)"},
        {R"({"type": "Point", "coordinates": [7, 8]})", EShape::kPoint, "POINT (7 8)"},
        {"MULTIPOINT ((1 2), (3 4))", EShape::kMultiPoint, "MULTIPOINT ((1 2), (3 4))"},
        {"MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))", EShape::kLine,
         "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3))"},
        {R"({"type": "Polygon", "coordinates": [[[0,0],[10,0],[10,10],[0,10],[0,0]],
                                                 [[2,2],[3,2],[3,3],[2,3],[2,2]]]})",
         EShape::kPolygon, "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 3 2, 3 3, 2 3, 2 2))"},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))", EShape::kPolygon,
         "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"},
        {"POINT EMPTY", EShape::kNil, ""},
        {"POINT (1", 0, "not a well-known text or GeoJSON geometry"},
        {R"({"type": "Point")", 0, "not a well-known text or GeoJSON geometry"},
        {"GEOMETRYCOLLECTION (POINT (1 1))", 0, "are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        std::unique_ptr<EShape> shape = ShapeFromText(c.text, error);
        if (c.type == 0) {
            EXPECT_FALSE(shape);
            // A refused text yields no shape, and the wkt column then holds a piece of the
            // expected error.
            EXPECT_NE(error.find(c.wkt), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(shape) << error;
        EXPECT_EQ(shape->GetShapeType(), c.type);
        EXPECT_EQ(ShapeToWkt(*shape), c.wkt);
    }
    std::string error;
    // The third coordinate of POINT Z reaches the parsed point's z.
    std::unique_ptr<EShape> high = ShapeFromText("POINT Z (1 2 3)", error);
    ASSERT_TRUE(high);
    EXPECT_EQ(static_cast<EPoint&>(*high).z, 3);
}

}  // namespace
