/*
 * Checks the Rectangle and Shape value types against hand-worked numbers, with no application,
 * window or data files. Covered are a rectangle's size, centre, moving, scaling about its centre,
 * point containment and union, and a shape's centroid, extent, type code and point access.
 */
#include <gtest/gtest.h>

#include "viewer/mapcomponent/Geometry.h"

namespace mapcomponent {
namespace {

TEST(RectangleTest, MovesScalesAndTestsPoints) {
    Rectangle r(0, 10, 20, 0);
    EXPECT_DOUBLE_EQ(r.width(), 20);
    EXPECT_DOUBLE_EQ(r.height(), 10);
    EXPECT_DOUBLE_EQ(r.center().X, 10);
    EXPECT_DOUBLE_EQ(r.center().Y, 5);
    r.moveBy(5, -5);
    EXPECT_EQ(r, Rectangle(5, 5, 25, -5));
    // The centre is (15, 0) after the move. Scaling by 0.1 turns width 20 into 2, giving left 14
    // and right 16, and height 10 into 1, giving top 0.5 and bottom -0.5.
    r.scaleAboutCenter(0.1);
    EXPECT_DOUBLE_EQ(r.left, 14);
    EXPECT_DOUBLE_EQ(r.right, 16);
    EXPECT_DOUBLE_EQ(r.top, 0.5);
    EXPECT_DOUBLE_EQ(r.bottom, -0.5);
    EXPECT_TRUE(r.contains({14, 0.5}));  // edges are inside
    EXPECT_FALSE(r.contains({13.9, 0}));
}

TEST(RectangleTest, UnionIgnoresEmptyRectangles) {
    const Rectangle a(0, 1, 1, 0);
    EXPECT_EQ(Rectangle::none().united(a), a);
    EXPECT_EQ(a.united(Rectangle::none()), a);
    EXPECT_EQ(a.united(Rectangle(5, 5, 6, 4)), Rectangle(0, 5, 6, 0));
    EXPECT_FALSE(Rectangle(3, 3, 3, 3).isEmpty());  // a point has an extent
}

TEST(ShapeTest, CentroidOfPolygonWithHoleAndExtent) {
    // A 10 x 10 square with a 2 x 2 hole in its left half: the centroid moves right.
    std::vector<Point> pts = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0},
                              {2, 4}, {4, 4},  {4, 6},   {2, 6},  {2, 4}};
    // The part starts 0 and 5 split the ten points into the outer ring (indices 0..4) and the hole
    // (indices 5..9).
    const Shape s = Shape::fromParts(PolygonShape, pts, {0, 5}, {true, false});
    const Point c = s.Centroid();
    // The square has area 100 with its centroid at x 5, and the hole has area 4 with its centroid
    // at x 3. The centroid is therefore (500 - 12) / 96, about 5.083.
    EXPECT_NEAR(c.X, (100 * 5 - 4 * 3) / 96.0, 1e-9);
    EXPECT_NEAR(c.Y, 5, 1e-9);
    EXPECT_EQ(s.Extent(), Rectangle(0, 10, 10, 0));
    EXPECT_EQ(s.shapeType(), 23);
}

TEST(ShapeTest, PointsOfLineAndPoint) {
    const Shape line = Shape::line({{1, 2}, {3, 4}});
    EXPECT_EQ(line.shapeType(), 22);
    EXPECT_DOUBLE_EQ(line.Points(1).X, 3);
    EXPECT_DOUBLE_EQ(line.Points(7).X, 0);  // out of range gives the origin, not a crash
    const Shape p = Shape::point(7, 8);
    EXPECT_EQ(p.shapeType(), 21);
    EXPECT_DOUBLE_EQ(p.X(), 7);
    EXPECT_DOUBLE_EQ(p.Y(), 8);
    EXPECT_TRUE(Shape().isEmpty());
}

}  // namespace
}  // namespace mapcomponent
