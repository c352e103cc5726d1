/*
 * Exercises spatial predicates on hand-built shapes, then an in-memory feature table of sample
 * wells: shape and distance searches, record-number narrowing, where clauses under a filter,
 * column statistics, related attribute tables, and extent and runtime class data. Predicate cases
 * are rows of shape factories, so each check gets fresh shapes. Every WellsTable test starts from
 * a freshly opened table. Ids turns any returned record set into its key values in visiting order,
 * so results compare as plain vectors.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "plugins/framework/ColumnStats.h"
#include "plugins/framework/SpatialPredicates.h"
#include "plugins/framework/tests/testplugin/MemoryTables.h"

namespace {

// Builds a one-part polygon from a closed ring whose last vertex repeats the first.
EPolygon Square(double x0, double y0, double x1, double y1) {
    EPolygon polygon;
    const EVertex ring[] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
    polygon.AddPart(ring);
    return polygon;
}

ELine Segment(double x0, double y0, double x1, double y1) {
    ELine line;
    const EVertex points[] = {{x0, y0}, {x1, y1}};
    line.AddPart(points);
    return line;
}

// One predicate check; meets is empty where ShapeMeetsMethod is expected to give no answer, as for
// method 15.
struct MethodCase {
    const char* what;
    std::function<std::unique_ptr<EShape>()> feature;
    std::function<std::unique_ptr<EShape>()> search;
    int method;
    std::optional<bool> meets;
};

// Returns a factory that copies the captured shape on each call, so one shape such as square can
// feed many rows while each call gets its own object.
template <class Shape>
std::function<std::unique_ptr<EShape>()> Make(Shape shape) {
    return [shape] { return std::make_unique<Shape>(shape); };
}

TEST(SpatialPredicates, SearchMethods) {
    auto square = Make(Square(0, 0, 10, 10));
    EPolygon holed = Square(0, 0, 10, 10);
    const EVertex hole[] = {
        {4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};  // same orientation as the outer ring
    holed.AddPart(hole);
    const MethodCase cases[] = {
        {"extent overlap", square, Make(ERectangle(9, 9, 20, 20)), 0, true},
        {"extent apart", square, Make(ERectangle(11, 11, 12, 12)), 0, false},
        {"common point on the edge", square, Make(EPoint(10, 5)), 1, true},
        {"lines cross", Make(Segment(0, 0, 10, 10)), Make(Segment(0, 10, 10, 0)), 2, true},
        {"common line", Make(Segment(0, 0, 10, 0)), Make(Segment(5, 0, 15, 0)), 3, true},
        {"crossing is no common line", Make(Segment(0, 0, 10, 10)), Make(Segment(0, 10, 10, 0)), 3,
         false},
        {"edge touch is an intersection", square, Make(Square(10, 0, 20, 10)), 5, true},
        {"edge touch without area", square, Make(Square(10, 0, 20, 10)), 7, false},
        {"area overlap", square, Make(Square(5, 5, 15, 15)), 7, true},
        {"contained by", square, Make(Square(-1, -1, 11, 11)), 8, true},
        {"not contained by", square, Make(Square(1, 1, 9, 9)), 8, false},
        {"containing", square, Make(Square(1, 1, 9, 9)), 9, true},
        {"contained by sharing the edge", square, Make(Square(0, 0, 10, 10)), 10, false},
        {"contained by inside", square, Make(Square(-1, -1, 11, 11)), 10, true},
        {"containing sharing edges", square, Make(Square(0, 0, 5, 5)), 11, false},
        {"containing inside", square, Make(Square(1, 1, 9, 9)), 11, true},
        {"point in polygon", square, Make(EPoint(5, 5)), 12, true},
        {"point outside polygon", square, Make(EPoint(15, 5)), 12, false},
        {"point in the hole", Make(holed), Make(EPoint(5, 5)), 12, false},
        {"point beside the hole", Make(holed), Make(EPoint(2, 2)), 12, true},
        {"centroid inside", square, Make(Square(4, 4, 6, 6)), 13, true},
        {"centroid outside", square, Make(Square(0, 0, 4, 4)), 13, false},
        {"identical from another start", square, Make([] {
             EPolygon p;
             const EVertex ring[] = {{10, 10}, {10, 0}, {0, 0}, {0, 10}, {10, 10}};
             p.AddPart(ring);
             return p;
         }()),
         14, true},
        {"empty search shape", square, Make(EPolygon()), 1, false},
        {"unknown method", square, Make(EPoint(5, 5)), 15, std::nullopt},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing against an optional also checks that an unknown method yields no value rather
        // than false.
        EXPECT_EQ(ShapeMeetsMethod(*c.feature(), *c.search(), c.method), c.meets);
    }
    // The square's nearest corner (3, 4) lies exactly 5 from the origin, so a limit of 5.0
    // includes it and 4.99 does not; a negative limit fails even for two equal points.
    EXPECT_TRUE(ShapesWithinDistance(EPoint(0, 0), Square(3, 4, 5, 5), 5.0));
    EXPECT_FALSE(ShapesWithinDistance(EPoint(0, 0), Square(3, 4, 5, 5), 4.99));
    EXPECT_FALSE(ShapesWithinDistance(EPoint(0, 0), EPoint(0, 0), -1));
}

// Walks a record set from its first record, collecting each key as an integer; a null set gives an
// empty vector, and the loop ends when a move fails or EOF is reached.
std::vector<long> Ids(ERecordSet* recordSet) {
    std::vector<long> ids;
    if (!recordSet)
        return ids;
    for (bool ok = recordSet->MoveFirst(); ok && !recordSet->IsEOF(); ok = recordSet->MoveNext())
        ids.push_back(recordSet->GetKeyValue().GetInteger());
    return ids;
}

class WellsTable : public ::testing::Test {
  protected:
    // ASSERT in SetUp stops the test if the sample table cannot open, so no test body runs on a
    // closed table.
    void SetUp() override { ASSERT_TRUE(wells.Open()); }
    MemoryFeatureTable wells{"wells", SampleWells()};
};

TEST_F(WellsTable, SpatialSearches) {
    ERectangle box(15, 5, 25, 25);
    // The true flag asks for matching features, 2 and 3 inside the box; with false the same search
    // returns the rest, 1 and 4, and a where clause narrows the match to 3.
    EXPECT_EQ(Ids(wells.SearchByShape(box, EFeatureTable::kAreaIntersect, true, "", nullptr).get()),
              (std::vector<long>{2, 3}));
    EXPECT_EQ(
        Ids(wells.SearchByShape(box, EFeatureTable::kAreaIntersect, false, "", nullptr).get()),
        (std::vector<long>{1, 4}));
    EXPECT_EQ(
        Ids(wells.SearchByShape(box, EFeatureTable::kAreaIntersect, true, "CODE = 103", nullptr)
                .get()),
        (std::vector<long>{3}));
    // An unknown method number gives no record set at all.
    EXPECT_EQ(wells.SearchByShape(box, 99, true, "", nullptr), nullptr);
    EXPECT_EQ(Ids(wells.SearchWithinDistance(EPoint(10, 10), 10.0, "", nullptr).get()),
              (std::vector<long>{1, 2}));

    // A new set spans the four records; after adding 1 and 3, the search keeps only 3, since 1
    // lies outside the box.
    RecNumSet set = wells.NewRecNumSet();
    EXPECT_EQ(set.GetSize(), 4);
    set.Add(1);
    set.Add(3);
    ASSERT_TRUE(wells.SearchFeatures(box, EFeatureTable::kExtentOverlap, set));
    EXPECT_EQ(set.First(), 3);  // the search only narrows what it is given
    EXPECT_EQ(set.GetCount(), 1);
}

TEST_F(WellsTable, WhereClausesAndFilter) {
    EXPECT_EQ(Ids(wells.CreateRecordSet("DEPTH > 10", nullptr).get()), (std::vector<long>{1, 2}));
    // The filter applies on top of each where clause: DEPTH > 10 alone gives 1 and 2, and
    // excluding code 101 leaves 2; with an empty clause the filter alone gives 2, 3 and 4.
    wells.SetFilterExpression("CODE <> 101");
    EXPECT_EQ(Ids(wells.CreateRecordSet("DEPTH > 10", nullptr).get()), (std::vector<long>{2}));
    EXPECT_EQ(Ids(wells.CreateRecordSet("", nullptr).get()), (std::vector<long>{2, 3, 4}));
    // Clearing the filter keeps the later record sets unfiltered.
    wells.SetFilterExpression("");

    // A malformed clause still yields a record set, empty and carrying the parse error, rather
    // than null.
    std::unique_ptr<ERecordSet> bad = wells.CreateRecordSet("DEPTH >", nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_TRUE(bad->IsEOF());
    EXPECT_FALSE(bad->GetQueryError().empty());

    // Ids from an IN list on the key field keep the clause's order, 3 before 1.
    std::unique_ptr<ERecordSet> named = wells.CreateRecordSet("FeatureId IN (3, 1)", nullptr);
    ASSERT_NE(named->GetOrderedIds(), nullptr);
    EXPECT_EQ(*named->GetOrderedIds(), (std::vector<long>{3, 1}));
    // A lone asterisk with blanks counts as no clause and selects all four records.
    std::unique_ptr<ERecordSet> all = wells.CreateRecordSet(" * ", nullptr);
    EXPECT_FALSE(all->HasWhereClause());
    EXPECT_EQ(all->GetNumRecords(), 4);
}

TEST_F(WellsTable, ColumnStatsSkipNulls) {
    std::unique_ptr<ERecordSet> recordSet = wells.CreateRecordSet("", nullptr);
    EColumnStats stats;
    stats.Init(true, true, true, true, false);
    // Only three of four DEPTH values count, so one is null; with 7 and 30.25 as extremes and a
    // sum of 49.75, the third value is 12.5.
    ASSERT_TRUE(recordSet->ComputeColumnStats("DEPTH", stats));
    EXPECT_EQ(stats.m_count, 3);
    EXPECT_DOUBLE_EQ(stats.m_minimum, 7);
    EXPECT_DOUBLE_EQ(stats.m_maximum, 30.25);
    EXPECT_DOUBLE_EQ(stats.m_sum, 49.75);
    // Computing the stats moves through the records but leaves the set on its first record.
    EXPECT_EQ(recordSet->GetKeyValue().GetInteger(), 1);  // back on the first record
    EXPECT_FALSE(recordSet->ComputeColumnStats("NOSUCH", stats));
}

TEST_F(WellsTable, RelatedAttributes) {
    MemoryAttributeTable owners("owners", SampleOwners(), "CODE");
    bool linked = false;
    EXPECT_FALSE(wells.AddRelatedAttributes2("NOSUCH", &owners, "CODE", false, linked));
    EXPECT_TRUE(linked);
    // Linking the local CODE field to the owners table's CODE field adds the owner fields with the
    // table name as prefix, such as owners.OWNER.
    ASSERT_TRUE(wells.AddRelatedAttributes2("CODE", &owners, "CODE", false, linked));
    EXPECT_TRUE(wells.HasRelatedAttributes());
    EXPECT_TRUE(wells.ContainsField("owners.OWNER"));
    EXPECT_TRUE(wells.IsFieldBase("name"));
    EXPECT_FALSE(wells.IsFieldBase("owners.OWNER"));
    EXPECT_FALSE(wells.IsFieldBase("nosuch"));
    std::string key;
    // Related names match without regard to case and report the local field used as the link.
    ASSERT_TRUE(wells.GetRelationKeyField("OWNERS.owner", key));
    EXPECT_EQ(key, "CODE");

    EDBValue owner;
    ASSERT_TRUE(wells.LookupRelatedValue("owners.OWNER", EDBValue::Integer(102), owner));
    EXPECT_EQ(owner.GetString(), "Ridge Metals");
    // Code 103 has no owner row, and NAME is a base field, so neither lookup finds a related
    // value.
    EXPECT_FALSE(wells.LookupRelatedValue("owners.OWNER", EDBValue::Integer(103), owner));
    EXPECT_FALSE(wells.LookupRelatedValue("NAME", EDBValue::Integer(101), owner));

    ASSERT_TRUE(wells.RemoveAllRelatedAttributes2());
    // Removing the links brings the field list back to the five base fields.
    EXPECT_EQ(wells.GetFields().size(), 5u);
    EXPECT_FALSE(wells.HasRelatedAttributes());
}

TEST_F(WellsTable, GeographicPart) {
    EXPECT_EQ(wells.GetExtent(), ERectangle(10, 10, 35, 40));
    // The centre is the midpoint of the extent: (10 + 35) / 2 = 22.5 and (10 + 40) / 2 = 25.
    EXPECT_EQ(wells.GetExtentCenter(), EPoint(22.5, 25));
    ASSERT_NE(wells.QueryCoordinateSystem(), nullptr);
    EXPECT_EQ(wells.QueryCoordinateSystem()->GetName(), "WGS 84");
    // Runtime class checks follow the inheritance chain, so the table is a feature table and a
    // table but not an attribute table.
    EXPECT_TRUE(wells.IsKindOf(&EFeatureTable::classEFeatureTable));
    EXPECT_TRUE(wells.IsKindOf(&ETable::classETable));
    EXPECT_FALSE(wells.IsKindOf(&EAttributeTable::classEAttributeTable));
    EXPECT_STREQ(wells.GetRuntimeClass()->m_className, "MemoryFeatureTable");
}

}  // namespace
