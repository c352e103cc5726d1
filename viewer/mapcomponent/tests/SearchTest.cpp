/*
 * Tests FeatureLayer searches over a small layer of squares: each numbered spatial method of
 * SearchShape, SearchByDistance at its limit, attribute expressions alone and as filters, a record
 * set as the search shape, and point layers searched with invalid, NaN and gridded shapes. Results
 * are compared as lists of zero-based feature indices taken from features().
 */
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QTemporaryDir>
#include <cmath>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

using test::writeShapefile;

// A null record set becomes {99}, an index no fixture has, so a null result never passes for an
// empty one.
std::vector<std::uint32_t> ids(const RecordSetPtr& records) {
    return records ? records->features() : std::vector<std::uint32_t>{99};
}

// Four squares: A (0..10), B beside A sharing its right edge, C far away, D inside A.
class SearchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Records keep the order written: A is 0, B is 1, C is 2 and D is 3.
        writeShapefile(dir_.path(), "zones", wkbPolygon,
                       {{"NAME", OFTString}, {"RANK", OFTInteger}},
                       {{"POLYGON((0 0,0 10,10 10,10 0,0 0))", {"A", 1}},
                        {"POLYGON((10 0,10 10,20 10,20 0,10 0))", {"B", 2}},
                        {"POLYGON((30 0,30 10,40 10,40 0,30 0))", {"C", 3}},
                        {"POLYGON((2 2,2 4,4 4,4 2,2 2))", {"D", 4}}});
        DataConnection connection;
        connection.setDatabase(dir_.path());
        ASSERT_TRUE(connection.connect());
        auto dataset = connection.findGeoDataset("zones");
        ASSERT_TRUE(dataset);
        layer_.setGeoDataset(dataset);
    }

    QTemporaryDir dir_;
    FeatureLayer layer_;
};

// kSquareA has A's exact outline, so it touches B along x = 10 and holds D; kAcross runs at y = 5
// from inside A into B, passing above D (y 2..4) and short of C.
const Shape kSquareA = Shape::polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
const Shape kAcross = Shape::line({{5, 5}, {15, 5}});

TEST_F(SearchTest, EveryMethodAgainstKnownSquares) {
    struct Case {
        const char* what;
        Shape shape;
        int method;
        std::vector<std::uint32_t> expected;
    };
    // Method 10 keeps only D, since A's own outline lies on kSquareA's. Method 13 tests each
    // feature's centroid, so A at (5, 5) and D at (3, 3) are found but B at (15, 5) is not. An
    // unknown method or an empty shape gives an empty, non-null set.
    const Case cases[] = {
        {"extent overlap", kSquareA, 0, {0, 1, 3}},
        {"common point", kSquareA, 1, {0, 1, 3}},
        {"line cross: polygons never cross", kSquareA, 2, {}},
        {"line cross", kAcross, 2, {0, 1}},
        {"common line: shared edge counts", kSquareA, 3, {0, 1, 3}},
        {"common line of a line", kAcross, 3, {0, 1}},
        {"common point or line cross", kSquareA, 4, {0, 1, 3}},
        {"edge touch or area intersect", kSquareA, 5, {0, 1, 3}},
        {"area intersect", kSquareA, 6, {0, 1, 3}},
        {"area intersect without edge touch", kSquareA, 7, {0, 3}},
        {"contained by", kSquareA, 8, {0, 3}},
        {"containing", kSquareA, 9, {0}},
        {"contained by without edge touch", kSquareA, 10, {3}},
        {"containing without edge touch", kSquareA, 11, {}},
        {"containing without edge touch of an inner point", Shape::point(3, 3), 11, {0, 3}},
        {"point in polygon", Shape::point(3, 3), 12, {0, 3}},
        {"point on a shared edge", Shape::point(10, 5), 12, {0, 1}},
        {"point outside everything", Shape::point(25, 5), 12, {}},
        {"centroid in polygon", kSquareA, 13, {0, 3}},
        {"identical", kSquareA, 14, {0}},
        {"unknown method", kSquareA, 15, {}},
        {"empty shape", Shape(), 6, {}},
    };
    for (const Case& c : cases) {
        // The empty filter string adds no attribute condition.
        EXPECT_EQ(ids(layer_.SearchShape(c.shape, c.method, "")), c.expected) << c.what;
    }
}

TEST_F(SearchTest, DistanceSearchIncludesTheLimit) {
    // From (25, 5), B's right edge x = 20 and C's left edge x = 30 are both exactly 5 away, so a
    // radius of 5 finds both, 4.9 finds none, and a negative radius finds nothing.
    EXPECT_EQ(ids(layer_.SearchByDistance(Shape::point(25, 5), 5, "")),
              (std::vector<std::uint32_t>{1, 2}));
    EXPECT_TRUE(ids(layer_.SearchByDistance(Shape::point(25, 5), 4.9, "")).empty());
    EXPECT_TRUE(ids(layer_.SearchByDistance(Shape::point(25, 5), -1, "")).empty());
}

TEST_F(SearchTest, ExpressionsNarrowSearchesAndBadOnesFindNothing) {
    // The filter narrows the area intersect of kSquareA, {0, 1, 3}, to B by its RANK and D by its
    // NAME.
    EXPECT_EQ(ids(layer_.SearchShape(kSquareA, 6, "NAME = 'D' OR RANK = 2")),
              (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(ids(layer_.SearchExpression("RANK > 2")), (std::vector<std::uint32_t>{2, 3}));
    // A field name may be written in double quotes.
    EXPECT_EQ(ids(layer_.SearchExpression("\"NAME\" = 'C'")), (std::vector<std::uint32_t>{2}));
    // LIKE compares case-sensitively, as OGR SQL does.
    EXPECT_EQ(ids(layer_.SearchExpression("NAME like '%B%'")), (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(layer_.SearchExpression("NAME like '%b%'")->isEmpty());
    // Each malformed or unknown-field expression gives a non-null, empty record set, both alone
    // and as the filter of a spatial search.
    for (const char* bad : {"NAME = = 'A'", "NOSUCHFIELD = 1", "RANK >", "'unclosed"}) {
        const RecordSetPtr found = layer_.SearchExpression(bad);
        ASSERT_TRUE(found) << bad;
        EXPECT_TRUE(found->isEmpty()) << bad;
        EXPECT_TRUE(layer_.SearchShape(kSquareA, 6, bad)->isEmpty()) << bad;
    }
    // A quote in user text is escaped by doubling, as SQL has it.
    EXPECT_TRUE(layer_.SearchExpression("NAME = 'O''Brien'")->isEmpty());
}

TEST_F(SearchTest, RecordSetAsSearchShape) {
    const RecordSetPtr selected = layer_.SearchExpression("NAME = 'B' OR NAME = 'C'");
    ASSERT_EQ(selected->count(), 2);
    // Everything sharing space with B or C: A touches B.
    EXPECT_EQ(ids(layer_.SearchShape(*selected, 6, "")), (std::vector<std::uint32_t>{0, 1, 2}));
    // At distance 0 from B or C, A (touching B), B and C all qualify before the filter removes B.
    EXPECT_EQ(ids(layer_.SearchByDistance(*selected, 0, "NAME <> 'B'")),
              (std::vector<std::uint32_t>{0, 2}));
    // An empty selection selects nothing.
    EXPECT_TRUE(layer_.SearchShape(*layer_.SearchExpression("RANK > 10"), 6, "")->isEmpty());
}

TEST(SearchPointsTest, InvalidPolygonSearchShapeIsRepaired) {
    QTemporaryDir dir;
    // The fourth feature has empty WKT and so no geometry; it is record 3.
    writeShapefile(dir.path(), "pts", wkbPoint, {{"ID", OFTInteger}},
                   {{"POINT(1 1)", {1}}, {"POINT(3 1)", {2}}, {"POINT(9 9)", {3}}, {"", {4}}});
    DataConnection connection;
    connection.setDatabase(dir.path());
    ASSERT_TRUE(connection.connect());
    FeatureLayer points;
    points.setGeoDataset(connection.findGeoDataset("pts"));
    EXPECT_EQ(points.shapeType(), 21);
    // A bow tie (self-intersecting): both lobes still select their points.
    const Shape bowTie = Shape::polygon({{0, 0}, {4, 2}, {4, 0}, {0, 2}, {0, 0}});
    // The edges cross at (2, 1), leaving a left lobe that holds (1, 1) and a right lobe that holds
    // (3, 1); (9, 9) is outside both.
    EXPECT_EQ(ids(points.SearchShape(bowTie, 6, "")), (std::vector<std::uint32_t>{0, 1}));
    // NaN coordinates in a search shape find nothing.
    EXPECT_TRUE(points.SearchShape(Shape::point(std::nan(""), 1), 12, "")->isEmpty());
    // The feature without geometry is a record but never found in space.
    EXPECT_EQ(points.Records()->count(), 4);
    // The expression finds the geometryless record, index 3, yet the extent search below over a
    // box of ±100 with the same filter finds nothing.
    EXPECT_EQ(ids(points.SearchExpression("ID = 4")), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(
        points.SearchShape(Shape::fromRectangle({-100, 100, 100, -100}), 0, "ID = 4")->isEmpty());
}

TEST(SearchPointsTest, ManyPointsAgainstATriangleMatchAnExactCount) {
    // A 41 x 41 grid of points, x and y from -10 to 30, and the triangle x, y >= 0,
    // x + y <= 20: points deep inside are answered by their grid cell, points near the
    // edges are tested one by one, and those on the edges count as inside. Scaled by
    // powers of two the answers stay the same, also where coordinates are too large for
    // a grid.
    for (int exponent : {0, -400, 500}) {
        SCOPED_TRACE(exponent);
        // Scaling by a power of two is exact in a double, and 17 significant digits write each
        // value so that it reads back unchanged.
        auto at = [exponent](int v) { return QString::number(std::ldexp(v, exponent), 'g', 17); };
        QTemporaryDir dir;
        std::vector<test::FeatureSpec> grid;
        for (int y = -10; y <= 30; ++y) {
            for (int x = -10; x <= 30; ++x) {
                // XY encodes the grid position as x * 100 + y; for example (3, -2) gives 298.
                grid.push_back({QString("POINT(%1 %2)").arg(at(x), at(y)), {x * 100 + y}});
            }
        }
        writeShapefile(dir.path(), "grid", wkbPoint, {{"XY", OFTInteger}}, grid);
        DataConnection connection;
        connection.setDatabase(dir.path());
        ASSERT_TRUE(connection.connect());
        FeatureLayer points;
        points.setGeoDataset(connection.findGeoDataset("grid"));
        const double side = std::ldexp(20, exponent);
        const Shape triangle = Shape::polygon({{0, 0}, {0, side}, {side, 0}, {0, 0}});
        // Lattice points with x, y >= 0 and x + y <= 20 number 21 + 20 + ... + 1 = 21 * 22 / 2 =
        // 231. Each edge holds 21 of them and the three corners are shared, so 3 * 21 - 3 = 60 lie
        // on the edges.
        const int onOrInside = 21 * 22 / 2;
        const int onEdges = 3 * 20;
        // Methods 6, 8 and 13 count the points on the edges, while 10 and 7 leave them out.
        const std::pair<int, int> cases[] = {{6, onOrInside},
                                             {8, onOrInside},
                                             {13, onOrInside},
                                             {10, onOrInside - onEdges},
                                             {7, onOrInside - onEdges}};
        for (auto [method, expected] : cases) {
            EXPECT_EQ(points.SearchShape(triangle, method, "")->count(), expected) << method;
        }
        // Every point of the triangle has x, y >= 0, so its XY is at least 0 and the filter leaves
        // none.
        EXPECT_EQ(points.SearchShape(triangle, 6, "XY < 0")->count(), 0);
    }
}

}  // namespace
}  // namespace mapcomponent
