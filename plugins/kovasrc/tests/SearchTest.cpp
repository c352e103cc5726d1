// Searches by a shape, by another record set's shapes and within a distance,
// each checked against an answer the test computes itself over the same
// tables: from the grid's coordinates where the relation is plain geometry,
// else from PostGIS's own predicates run directly.
#include <algorithm>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "plugins/kovasrc/tests/KovaFixture.h"

namespace kovasrc_test {
namespace {

// Builds a one-part polygon from the outline as given; nothing closes the ring here, so each
// caller repeats its first vertex at the end.
EPolygon Polygon(std::initializer_list<EVertex> outline) {
    EPolygon polygon;
    polygon.AddPart(std::vector<EVertex>(outline));
    return polygon;
}

ELine Line(std::initializer_list<EVertex> points) {
    ELine line;
    line.AddPart(std::vector<EVertex>(points));
    return line;
}

// Seventeen significant digits let any double be read back unchanged, so PostGIS gets exactly the
// coordinates the plug-in searched with; 0.2 is written as 0.20000000000000001.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The shape as PostGIS text, for the answers computed by PostGIS.
std::string SqlGeometry(const EShape& shape) {
    std::string wkt;
    auto coordinates = [](const EMultiShape& multi, long part) {
        std::string text = "(";
        for (long i = 0; i < multi.GetPartSize(part); ++i) {
            const EVertex& point = multi.GetPoints()[multi.GetPartStart(part) + i];
            text += (i ? "," : "") + Number(point.x) + " " + Number(point.y);
        }
        return text + ")";
    };
    if (shape.GetShapeType() == EShape::kPoint) {
        const auto& point = static_cast<const EPoint&>(shape);
        wkt = "POINT(" + Number(point.x) + " " + Number(point.y) + ")";
    } else {
        const auto& multi = static_cast<const EMultiShape&>(shape);
        const bool polygon = shape.GetShapeType() == EShape::kPolygon;
        // Each polygon part becomes a ring inside POLYGON(...), so the triangle gives POLYGON((6
        // 6,12 6,9 12,6 6)); a line's parentheses follow LINESTRING directly, fitting the single
        // part Line builds.
        wkt = polygon ? "POLYGON(" : "LINESTRING";
        for (long part = 0; part < multi.GetNumParts(); ++part)
            wkt += (part ? "," : "") + coordinates(multi, part);
        wkt += polygon ? ")" : "";
    }
    return "ST_GeomFromText('" + wkt + "', 4326)";
}

// Sorting lets the ids be compared with a search's ids and fed to std::includes, which needs
// sorted ranges; repeats are kept, so a point joined to two zones counts twice.
std::vector<long> SqlIds(const std::string& statement) {
    std::vector<long> ids;
    for (const std::string& value : SqlColumn(statement))
        ids.push_back(std::stol(value));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The grid points whose coordinates x and y meet `condition`.
std::vector<long> GridWhere(const std::string& condition) {
    // LATERAL exposes each point's coordinates as x and y, so a case can state its answer as plain
    // inequalities such as "x BETWEEN 2 AND 8".
    return SqlIds("SELECT id FROM grid, LATERAL (SELECT ST_X(shape) x, ST_Y(shape) y) p WHERE " +
                  condition);
}

// Every found id (repeats included) lies between the two answers.
void ExpectBetween(const std::vector<long>& found, const std::vector<long>& inner,
                   const std::vector<long>& outer, const std::string& label) {
    // std::includes counts repeats: each certain id must be found at least as often as the inner
    // answer holds it, and none more often than the outer allows; the last check stops a case
    // passing on two empty answers.
    EXPECT_TRUE(std::includes(found.begin(), found.end(), inner.begin(), inner.end()))
        << label << ": missing some of the " << inner.size() << " certain ids";
    EXPECT_TRUE(std::includes(outer.begin(), outer.end(), found.begin(), found.end()))
        << label << ": found ids beyond the distance";
    EXPECT_FALSE(found.empty()) << label;
}

class KovaSearchTest : public KovaTest {
  protected:
    // When the base fixture has skipped the test the layers stay unopened; otherwise the assertion
    // stops the test if either failed to open.
    void SetUp() override {
        KovaTest::SetUp();
        if (IsSkipped())
            return;
        grid = OpenLayer("grid.shape.Points");
        zones = OpenLayer("zones.shape.Polygons");
        ASSERT_TRUE(grid->IsOpen() && zones->IsOpen());
    }

    std::unique_ptr<EKovaTable> grid, zones;
};

// Each case pairs a search relation with the coordinate condition that should pick exactly the
// same grid points; with the flag false the search is expected to return the points outside the
// relation.
TEST_F(KovaSearchTest, SearchByShapeFindsWhatTheCoordinatesSay) {
    const EPolygon square = Polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}});
    // Its left edge is y = 2x - 6, so points right of it meet 2x - y >= 6; its right edge is y =
    // 30 - 2x, giving 2x + y <= 30; the apex (9,12) meets both with equality and is kept.
    const EPolygon triangle = Polygon({{6, 6}, {12, 6}, {9, 12}, {6, 6}});
    // The hole's own edge still belongs to the shape: its condition keeps points with x = 17 or y
    // = 23 and drops only those strictly inside the hole.
    EPolygon ring = Polygon({{15, 15}, {15, 25}, {25, 25}, {25, 15}, {15, 15}});  // clockwise
    ring.AddPart(std::vector<EVertex>{{17, 17}, {23, 17}, {23, 23}, {17, 23}, {17, 17}});
    const ELine line = Line({{0.2, 10}, {9.8, 10}});
    const ERectangle view(3.2, 4.1, 5.9, 6.3);
    const ERectangle beyond(-5, -5, 1.2, 1.2);
    const std::string inSquare = "x BETWEEN 2 AND 8 AND y BETWEEN 2 AND 8";
    struct Case {
        const char* label;
        const EShape& shape;
        int method;
        bool flag;
        std::string condition;
    } cases[] = {
        {"square touches", square, EFeatureTable::kEdgeTouchOrAreaIntersect, true, inSquare},
        {"outside the square", square, EFeatureTable::kEdgeTouchOrAreaIntersect, false,
         "NOT (" + inSquare + ")"},
        {"square covers", square, EFeatureTable::kContainedBy, true, inSquare},
        {"strictly in the square", square, EFeatureTable::kContainedByNoEdgeTouch, true,
         "x > 2 AND x < 8 AND y > 2 AND y < 8"},
        {"triangle", triangle, EFeatureTable::kAreaIntersect, true,
         "y >= 6 AND 2 * x - y >= 6 AND 2 * x + y <= 30"},
        {"ring without its hole", ring, EFeatureTable::kEdgeTouchOrAreaIntersect, true,
         "x BETWEEN 15 AND 25 AND y BETWEEN 15 AND 25 AND NOT (x > 17 AND x < 23 AND y > 17 "
         "AND y < 23)"},
        {"on the line", line, EFeatureTable::kCommonPoint, true,
         "y = 10 AND x BETWEEN 0.2 AND 9.8"},
        {"view rectangle", view, EFeatureTable::kExtentOverlap, true,
         "x BETWEEN 3.2 AND 5.9 AND y BETWEEN 4.1 AND 6.3"},
        {"view beyond the layer", beyond, EFeatureTable::kExtentOverlap, true,
         "x <= 1.2 AND y <= 1.2"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ERecordSet> set =
            grid->SearchByShape(c.shape, c.method, c.flag, "", nullptr);
        ASSERT_TRUE(set) << c.label;
        const std::vector<long> found = Ids(*set);
        // The search must match the computed answer exactly, must not be empty, and its reported
        // record count must equal the ids it yields.
        EXPECT_EQ(found, GridWhere(c.condition)) << c.label;
        EXPECT_FALSE(found.empty()) << c.label;
        EXPECT_EQ(set->GetNumRecords(), static_cast<long>(found.size())) << c.label;
    }
}

// The layer's extent the plug-in knows is the server's estimate, taken from its
// statistics; a view rectangle still finds the features added since.
TEST_F(KovaTest, AViewFindsFeaturesAddedSinceTheServersStatistics) {
    // A table of its own: the plug-in builds' tests may run side by side.
    const std::string table = "late_points_" + std::to_string(getpid());
    // Ten points (0,0) to (9,9), then ANALYZE so the server's statistics, and with them the
    // estimated extent, cover only these.
    Sql("CREATE TABLE " + table + " (id serial PRIMARY KEY, shape geometry(Point, 4326)); " +
        "INSERT INTO " + table + " (shape) " +
        "SELECT ST_SetSRID(ST_MakePoint(x, x), 4326) FROM generate_series(0, 9) x; " + "ANALYZE " +
        table);
    std::unique_ptr<EKovaTable> late = OpenLayer(table + ".shape.Points");
    ASSERT_TRUE(late->IsOpen());
    const ERectangle known = late->GetExtent();
    ASSERT_LT(known.maxX, 50);
    Sql("INSERT INTO " + table + " (shape) VALUES ('SRID=4326;POINT(50 50)')");
    // The rectangle from 4.5 to 60 takes (5,5) to (9,9) and the late (50,50); since every point
    // has y equal to x, ST_X(shape) > 4.5 names the same six ids.
    std::unique_ptr<ERecordSet> set = late->SearchByShape(
        ERectangle(4.5, 4.5, 60, 60), EFeatureTable::kExtentOverlap, true, "", nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(Ids(*set), SqlIds("SELECT id FROM " + table + " WHERE ST_X(shape) > 4.5"));
    Sql("DROP TABLE " + table);
}

TEST_F(KovaSearchTest, SearchByShapeKeepsTheWhereClause) {
    const EPolygon square = Polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}});
    std::unique_ptr<ERecordSet> set = grid->SearchByShape(
        square, EFeatureTable::kEdgeTouchOrAreaIntersect, true, "id % 2 = 0", nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(Ids(*set), GridWhere("x BETWEEN 2 AND 8 AND y BETWEEN 2 AND 8 AND id % 2 = 0"));
}

// The search walks the other record set and searches with each of its shapes
// in turn, so a point in two zones is found twice; zones without a shape are
// passed over.
TEST_F(KovaSearchTest, SearchByRecordSetShapesFindsEachZonesPoints) {
    struct Case {
        // Each case gives the plug-in's where clauses and their SQL forms with table aliases; an
        // empty clause becomes "true" so the joined query stays valid.
        std::string zoneWhere, gridWhere, sqlZoneWhere, sqlGridWhere;
    } cases[] = {
        {"", "", "true", "true"},
        {"name <> 'square'", "id < 2000", "z.name <> 'square'", "g.id < 2000"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ERecordSet> source = zones->CreateRecordSet(c.zoneWhere, nullptr);
        ASSERT_TRUE(source);
        std::unique_ptr<ERecordSet> set = grid->SearchByRecordSetShapes(
            *source, EFeatureTable::kEdgeTouchOrAreaIntersect, true, c.gridWhere, nullptr);
        ASSERT_TRUE(set) << c.zoneWhere;
        // ST_Covers keeps points on a zone's boundary, and the join yields one row per zone and
        // point, so overlapping zones repeat ids as the search does.
        const std::vector<long> expected =
            SqlIds("SELECT g.id FROM zones z JOIN grid g ON ST_Covers(z.shape, g.shape) WHERE " +
                   c.sqlZoneWhere + " AND " + c.sqlGridWhere);
        const std::vector<long> found = Ids(*set);
        EXPECT_EQ(found, expected) << c.zoneWhere;
        EXPECT_EQ(set->GetNumRecords(), static_cast<long>(expected.size()));
        EXPECT_EQ(Ids(*set), found) << "MoveFirst starts again from the first zone";
    }
    // Without an overlap no point lies in two zones, and the repeat counting above would prove
    // nothing.
    EXPECT_GT(std::stol(Sql("SELECT count(*) FROM zones a JOIN zones b ON a.id < b.id"
                            " AND ST_Intersects(a.shape, b.shape)")),
              0)
        << "the zones must overlap for repeats to show";

    // The search over this source is expected to find nothing: the result starts at its end,
    // counts zero and cannot move.
    std::unique_ptr<ERecordSet> noShapes = zones->CreateRecordSet("name = 'none'", nullptr);
    std::unique_ptr<ERecordSet> none = grid->SearchByRecordSetShapes(
        *noShapes, EFeatureTable::kEdgeTouchOrAreaIntersect, true, "", nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->GetNumRecords(), 0);
    EXPECT_FALSE(none->MoveNext());
}

// A buffer is a polygon inside the true circle, so a point very near the
// distance may be missed; every point well inside must be found and none
// beyond.
TEST_F(KovaSearchTest, SearchWithinDistanceFindsThePointsThatNear) {
    const EPoint point(27.1, 3.3);
    const ELine line = Line({{0.2, 10}, {9.8, 10}});
    const EPolygon triangle = Polygon({{6, 6}, {12, 6}, {9, 12}, {6, 6}});
    struct Case {
        const char* label;
        const EShape& shape;
        double distance;
    } cases[] = {
        {"point", point, 2.3},
        {"line", line, 1.2},
        {"triangle", triangle, 0.8},
        {"triangle itself", triangle, 0.0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ERecordSet> set =
            grid->SearchWithinDistance(c.shape, c.distance, "", nullptr);
        ASSERT_TRUE(set) << c.label;
        const std::string within =
            "SELECT id FROM grid WHERE ST_DWithin(shape, " + SqlGeometry(c.shape) + ", ";
        // The inner answer uses 99% of the distance, 2.277 for the point's 2.3, and points between
        // may be missed by the buffer; at 0.0 both answers match, so exactly the points on or
        // inside the triangle must be found.
        ExpectBetween(Ids(*set), SqlIds(within + Number(c.distance * 0.99) + ")"),
                      SqlIds(within + Number(c.distance) + ")"), c.label);
    }
}

TEST_F(KovaSearchTest, SearchRecordSetWithinDistanceBuffersEachZone) {
    std::unique_ptr<ERecordSet> source = zones->CreateRecordSet("", nullptr);
    ASSERT_TRUE(source);
    std::unique_ptr<ERecordSet> set =
        grid->SearchRecordSetWithinDistance(*source, 0.6, "", nullptr);
    ASSERT_TRUE(set);
    const std::string within =
        "SELECT g.id FROM zones z JOIN grid g ON ST_DWithin(g.shape, z.shape, ";
    // 0.594 is 99% of 0.6, the same margin as for single shapes; the join repeats a point near two
    // zones, so repeats must match as well.
    ExpectBetween(Ids(*set), SqlIds(within + "0.594)"), SqlIds(within + "0.6)"), "zones");
}

}  // namespace
}  // namespace kovasrc_test
