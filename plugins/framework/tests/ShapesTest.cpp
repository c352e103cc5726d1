/*
 * Tests rectangle bounds arithmetic and the multi-part shapes: part allocation, taking over point
 * storage, and z and measure arrays that follow the point count. Part sizes must add up to the
 * point count, and a refused allocation or take leaves the shape empty with no parts.
 * MakeShapeOfType makes shapes by type number, and Clone copies them.
 */
#include <gtest/gtest.h>

#include "plugins/framework/Shapes.h"

namespace {

TEST(Rectangle, EmptinessIntersectionAndUnion) {
    EXPECT_TRUE(ERectangle().IsEmpty());
    EXPECT_FALSE(ERectangle(1, 1, 1, 1).IsEmpty());  // a point is not empty
    // A rectangle whose minimum exceeds its maximum is empty.
    EXPECT_TRUE(ERectangle(2, 0, 1, 1).IsEmpty());

    ERectangle a(0, 0, 10, 10);
    // Bounds are inclusive, so shared corners and edges count for intersection and containment.
    EXPECT_TRUE(a.Intersects(ERectangle(10, 10, 20, 20)));  // touching corners
    EXPECT_FALSE(a.Intersects(ERectangle(10.5, 0, 20, 10)));
    EXPECT_TRUE(a.Contains(EPoint(0, 5)));
    EXPECT_FALSE(a.Contains(EPoint(-0.1, 5)));

    ERectangle u;
    u.Union(ERectangle(5, 5, 6, 6));
    EXPECT_EQ(u, ERectangle(5, 5, 6, 6));  // an empty rectangle takes the other as it is
    u.Union(ERectangle(-1, 7, 2, 8));
    EXPECT_EQ(u, ERectangle(-1, 5, 6, 8));
    // Inflate grows each side, x by 1 and y by 2: (-1, 5, 6, 8) becomes (-2, 3, 7, 10), whose
    // centre is (2.5, 6.5).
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
    // Part sizes 4 and 3 start the second part at point 4; asking for a part past the last gives
    // size 0.
    EXPECT_EQ(polygon.GetPartStart(1), 4);
    EXPECT_EQ(polygon.GetPartSize(1), 3);
    EXPECT_EQ(polygon.GetPartSize(2), 0);
    polygon.GetPoints()[6] = {-3, 9};
    polygon.GetPoints()[0] = {4, -2};
    EXPECT_EQ(polygon.GetExtent(), ERectangle(-3, -2, 4, 9));

    struct Bad {
        long points;
        std::vector<long> parts;
    };
    // Each row breaks one rule: sizes adding to 7 for 6 or 8 points, a negative point count, a
    // negative part size, and a count above kMaxPoints.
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

TEST(MultiShape, TakePointsReplacesEveryPointAndHandsStorageBack) {
    ELine line;
    const long before[] = {3};
    ASSERT_TRUE(line.AllocatePoints(3, before, 1));
    line.SetHasZ(true);
    line.SetHasMeasures(true);
    line.GetZ()[0] = 7;
    line.GetMeasures()[0] = 8;
    const EVertex* former = line.GetPoints().data();

    std::vector<EVertex> points{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    const EVertex* taken = points.data();
    const long parts[] = {1, 3};
    // TakePoints swaps storage with the vector, so the shape holds the caller's buffer and the
    // caller gets the shape's old one back, emptied.
    ASSERT_TRUE(line.TakePoints(points, parts, 2));
    ASSERT_EQ(line.GetNumPoints(), 4);
    EXPECT_EQ(line.GetPoints().data(), taken);  // taken over, not copied
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(points.data(), former);  // the shape's former storage, for reuse
    EXPECT_EQ(line.GetPartStart(1), 1);
    EXPECT_EQ(line.GetPartSize(1), 3);
    EXPECT_EQ(line.GetPoints()[0], (EVertex{1, 2}));
    EXPECT_EQ(line.GetPoints()[3], (EVertex{7, 8}));
    // Nothing of the shape before stays: one 0 per point for z and measures.
    EXPECT_EQ(line.GetZ(), std::vector<double>(4, 0.0));
    EXPECT_EQ(line.GetMeasures(), std::vector<double>(4, 0.0));

    // With 2 parts, the sizes 1 and 2 cover only three of four points; with 5 parts, there are
    // more parts than points.
    const long wrong[] = {1, 2, 0, 0, 1};  // three points in parts for four; more parts than points
    for (long partCount : {2L, 5L}) {
        std::vector<EVertex> again{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        // Each refusal follows a good take, so the checks show that a refused take also clears
        // what the shape held.
        ASSERT_TRUE(line.TakePoints(again, parts, 2));
        std::vector<EVertex> refused{{1, 2}, {3, 4}, {5, 6}, {7, 8}};
        EXPECT_FALSE(line.TakePoints(refused, wrong, partCount));
        EXPECT_EQ(refused.size(), 4u);  // left as it was
        EXPECT_TRUE(line.IsEmpty());
        EXPECT_EQ(line.GetNumParts(), 0);
        EXPECT_TRUE(line.GetZ().empty());
    }
}

TEST(MultiShape, ZAndMeasuresRunBesideThePoints) {
    EPolygon polygon;
    const EVertex square[] = {{0, 0}, {0, 1}, {1, 1}, {0, 0}};
    polygon.AddPart(square);
    EXPECT_TRUE(polygon.GetZ().empty());
    // Turning z on gives one 0 per existing point.
    polygon.SetHasZ(true);
    ASSERT_EQ(polygon.GetZ().size(), 4u);
    polygon.GetZ()[3] = 5;
    polygon.AddPart(square);  // the new part's points get 0, the old keep theirs
    EXPECT_EQ(polygon.GetZ(), (std::vector<double>{0, 0, 0, 5, 0, 0, 0, 0}));
    EXPECT_TRUE(polygon.GetMeasures().empty());
    const long parts[] = {2};
    // Reallocating resets z to one 0 per new point, dropping the old values.
    ASSERT_TRUE(polygon.AllocatePoints(2, parts, 1));
    EXPECT_EQ(polygon.GetZ(), (std::vector<double>{0, 0}));
    polygon.SetHasZ(false);
    EXPECT_TRUE(polygon.GetZ().empty());
}

TEST(Shapes, TypesAndClones) {
    for (int type : {EShape::kPoint, EShape::kLine, EShape::kPolygon, EShape::kMultiPoint}) {
        std::unique_ptr<EShape> shape = MakeShapeOfType(type);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetShapeType(), type);
        EXPECT_EQ(shape->Clone()->GetShapeType(), type);
    }
    // Type numbers outside the known set, here 4 and -1, give null.
    EXPECT_EQ(MakeShapeOfType(2)->GetShapeType(), EShape::kLine);
    EXPECT_EQ(MakeShapeOfType(4), nullptr);
    EXPECT_EQ(MakeShapeOfType(-1), nullptr);
    ELine line;
    const EVertex points[] = {{0, 0}, {1, 1}};
    line.AddPart(points);
    line.AddPart(points);
    std::unique_ptr<EShape> copy = line.Clone();
    // A clone keeps the part layout: two parts of two points, the second starting at 2.
    EXPECT_EQ(static_cast<ELine&>(*copy).GetNumParts(), 2);
    EXPECT_EQ(static_cast<ELine&>(*copy).GetPartStart(1), 2);
    EXPECT_TRUE(ENilShape().IsEmpty());
}

}  // namespace
