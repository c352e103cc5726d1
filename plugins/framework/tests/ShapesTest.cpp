#include <gtest/gtest.h>

#include "plugins/framework/Shapes.h"

namespace {

TEST(Rectangle, EmptinessIntersectionAndUnion) {
    EXPECT_TRUE(ERectangle().IsEmpty());
    EXPECT_FALSE(ERectangle(1, 1, 1, 1).IsEmpty());  // a point is not empty
    EXPECT_TRUE(ERectangle(2, 0, 1, 1).IsEmpty());

    ERectangle a(0, 0, 10, 10);
    EXPECT_TRUE(a.Intersects(ERectangle(10, 10, 20, 20)));  // touching corners
    EXPECT_FALSE(a.Intersects(ERectangle(10.5, 0, 20, 10)));
    EXPECT_TRUE(a.Contains(EPoint(0, 5)));
    EXPECT_FALSE(a.Contains(EPoint(-0.1, 5)));

    ERectangle u;
    u.Union(ERectangle(5, 5, 6, 6));
    EXPECT_EQ(u, ERectangle(5, 5, 6, 6));  // an empty rectangle takes the other as it is
    u.Union(ERectangle(-1, 7, 2, 8));
    EXPECT_EQ(u, ERectangle(-1, 5, 6, 8));
    u.Inflate(1, 2);
    EXPECT_EQ(u, ERectangle(-2, 3, 7, 10));
    EXPECT_EQ(u.Center(), EPoint(2.5, 6.5));
}

TEST(MultiShape, AllocatePointsChecksTheCounts) {
    EPolygon polygon;
    const long parts[] = {4, 3};
    ASSERT_TRUE(polygon.AllocatePoints(7, parts, 2));
    EXPECT_EQ(polygon.GetNumPoints(), 7);
    EXPECT_EQ(polygon.GetNumParts(), 2);
    EXPECT_EQ(polygon.GetPartStart(1), 4);
    EXPECT_EQ(polygon.GetPartSize(1), 3);
    EXPECT_EQ(polygon.GetPartSize(2), 0);
    polygon.GetPoints()[6] = EPoint(-3, 9);
    polygon.GetPoints()[0] = EPoint(4, -2);
    EXPECT_EQ(polygon.GetExtent(), ERectangle(-3, -2, 4, 9));

    struct Bad {
        long points;
        std::vector<long> parts;
    };
    const Bad bad[] = {{6, {4, 3}},
                       {8, {4, 3}},
                       {-1, {}},
                       {3, {4, -1}},
                       {EMultiShape::kMaxPoints + 1, {EMultiShape::kMaxPoints + 1}}};
    for (const Bad& b : bad) {
        ELine line;
        EXPECT_FALSE(
            line.AllocatePoints(b.points, b.parts.data(), static_cast<long>(b.parts.size())));
        EXPECT_TRUE(line.IsEmpty());
        EXPECT_EQ(line.GetNumParts(), 0);
    }
}

TEST(MultiShape, AssignPointsReplacesEveryPoint) {
    ELine line;
    const long before[] = {3};
    ASSERT_TRUE(line.AllocatePoints(3, before, 1));
    line.GetPoints()[0].z = 7;
    line.GetPoints()[0].m = 8;

    struct XY {
        double x, y;
    };
    const XY xy[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const long parts[] = {1, 3};
    ASSERT_TRUE(line.AssignPoints(std::span<const XY>(xy), parts, 2));
    ASSERT_EQ(line.GetNumPoints(), 4);
    EXPECT_EQ(line.GetPartStart(1), 1);
    EXPECT_EQ(line.GetPartSize(1), 3);
    EXPECT_EQ(line.GetPoints()[0], EPoint(1, 2));
    EXPECT_EQ(line.GetPoints()[3], EPoint(7, 8));
    EXPECT_EQ(line.GetPoints()[0].z, 0);  // nothing of the shape before stays
    EXPECT_EQ(line.GetPoints()[0].m, 0);
    const long wrong[] = {1, 2, 0, 0, 1};  // three points in parts for four; more parts than points
    for (long partCount : {2L, 5L}) {
        ASSERT_TRUE(line.AssignPoints(std::span<const XY>(xy), parts, 2));
        EXPECT_FALSE(line.AssignPoints(std::span<const XY>(xy), wrong, partCount));
        EXPECT_TRUE(line.IsEmpty());
        EXPECT_EQ(line.GetNumParts(), 0);
    }
}

TEST(Shapes, TypesAndClones) {
    for (int type : {EShape::kPoint, EShape::kLine, EShape::kPolygon, EShape::kMultiPoint}) {
        std::unique_ptr<EShape> shape = MakeShapeOfType(type);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetShapeType(), type);
        EXPECT_EQ(shape->Clone()->GetShapeType(), type);
    }
    EXPECT_EQ(MakeShapeOfType(2)->GetShapeType(), EShape::kLine);
    EXPECT_EQ(MakeShapeOfType(4), nullptr);
    EXPECT_EQ(MakeShapeOfType(-1), nullptr);
    ELine line;
    const EPoint points[] = {{0, 0}, {1, 1}};
    line.AddPart(points);
    line.AddPart(points);
    std::unique_ptr<EShape> copy = line.Clone();
    EXPECT_EQ(static_cast<ELine&>(*copy).GetNumParts(), 2);
    EXPECT_EQ(static_cast<ELine&>(*copy).GetPartStart(1), 2);
    EXPECT_TRUE(ENilShape().IsEmpty());
}

}  // namespace
