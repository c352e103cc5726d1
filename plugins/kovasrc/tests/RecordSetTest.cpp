// Record sets: states, selects, reading values and shapes, searches and joins.
#include <algorithm>

#include "plugins/framework/AttributeTable.h"
#include "plugins/kovasrc/tests/KovaFixture.h"

namespace kovasrc_test {
namespace {

// Both kinds of record set: over a layer and over a plain table.
class KovaBothSetsTest : public KovaTest {
  protected:
    // Base SetUp may skip the test, and then workspace is null; IsSkipped stops the fixture before
    // it opens anything.
    void SetUp() override {
        KovaTest::SetUp();
        if (IsSkipped())
            return;
        roads = OpenLayer("owner.roads.shape.Lines");
        plainRoads = workspace->OpenAttributeTable("owner.roads");
        // Each test below runs against both tables, so both must open.
        ASSERT_TRUE(roads->IsOpen() && plainRoads->IsOpen());
    }

    std::vector<std::pair<const char*, ETable*>> Tables() {
        // Pairs each table with a label so that every failure message names the kind of set. The
        // pointers stay owned by the fixture.
        return {{"feature", roads.get()}, {"attribute", plainRoads.get()}};
    }

    std::unique_ptr<EKovaTable> roads;
    std::unique_ptr<ETable> plainRoads;
};

// Walks the two owner.roads rows. A new set is on row 1 with its count unknown (-1). MoveNext goes
// to row 2, then answers true once more onto EOF, where the count becomes 2. After that MoveNext
// answers false and no shape is read.
TEST_F(KovaBothSetsTest, MoveNextAtTheEndAnswersTrueOnceThenFalse) {
    for (const auto& [kind, table] : Tables()) {
        std::unique_ptr<ERecordSet> set = table->CreateRecordSet("", nullptr);
        ASSERT_TRUE(set) << kind;
        EXPECT_TRUE(set->IsBOF()) << kind;
        EXPECT_EQ(set->GetNumRecords(), -1) << kind;
        EXPECT_TRUE(set->MoveNext()) << kind;
        EXPECT_FALSE(set->IsEOF()) << kind;
        EXPECT_TRUE(set->MoveNext()) << kind;
        EXPECT_TRUE(set->IsEOF()) << kind;
        EXPECT_EQ(set->GetNumRecords(), 2) << kind;
        EXPECT_FALSE(set->MoveNext()) << kind;
        EXPECT_FALSE(set->GetShape()) << kind;
        EXPECT_TRUE(set->MoveFirst()) << kind;  // runs the query again
        EXPECT_TRUE(set->IsBOF()) << kind;
        // Standing on the first record, stepping back answers false; stepping forward by one still
        // works.
        EXPECT_FALSE(set->Move(-1)) << kind;
        EXPECT_TRUE(set->Move(1)) << kind;
        EXPECT_FALSE(set->IsEOF()) << kind;
    }
}

// The same expectations hold for a layer set and a plain-table set.
TEST_F(KovaBothSetsTest, ReadsDatesAsEightDigitsAndTrimsTrailingBlanks) {
    for (const auto& [kind, table] : Tables()) {
        std::unique_ptr<ERecordSet> set = table->CreateRecordSet("id = 1", nullptr);
        ASSERT_TRUE(set && set->IsBOF()) << kind;
        // label is char(12), so the server pads "Main" with eight blanks; the set removes them.
        EXPECT_EQ(set->GetFieldValue("label").GetString(), "Main") << kind;  // char(12)
        // A date is read as year, month and day digits, so 31 January 2024 gives "20240131". A
        // null date stays null rather than becoming an empty string.
        EXPECT_EQ(set->GetFieldValue("opened").GetString(), "20240131") << kind;
        std::string text;
        EXPECT_TRUE(set->QueryStringAt(set->GetFieldIndex("label"), text)) << kind;
        EXPECT_EQ(text, "Main") << kind;
        std::unique_ptr<ERecordSet> second = table->CreateRecordSet("id = 2", nullptr);
        ASSERT_TRUE(second && second->IsBOF()) << kind;
        EXPECT_TRUE(second->GetFieldValue("opened").IsNull()) << kind;
    }
    std::unique_ptr<ERecordSet> set = roads->CreateRecordSet("id = 1", nullptr);
    EXPECT_EQ(set->GetFieldValue("FeatureId").GetInteger(), 1);
    // Positions count from 1, so the first record is at 1.
    EXPECT_EQ(set->GetPosition(), 1);
}

TEST_F(KovaTest, ShapeAndFeatureIdOnlyStillAnswerTheRowId) {
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    // Names in the column list are matched as written here: "Shape" is capitalised while the
    // layer's column is "shape".
    const std::vector<std::string> columns = {"Shape", "FeatureId"};
    std::unique_ptr<ERecordSet> set = roads->CreateRecordSet("", &columns);
    ASSERT_TRUE(set && set->IsBOF());
    // The row id comes back although only the shape and row id were asked for.
    EXPECT_EQ(set->GetKeyValue().GetInteger(), 1);
    ELine line;
    ASSERT_TRUE(set->QueryShape(line));
    EXPECT_EQ(line.GetExtent(), ERectangle(0, 0, 5, 5));
    // Columns left out of the list read as null rather than failing.
    EXPECT_TRUE(set->GetFieldValue("label").IsNull());  // not selected

    // A where clause still works with only the shape and the row id asked for.
    std::unique_ptr<ERecordSet> side = roads->CreateRecordSet("label = 'Side'", &columns);
    ASSERT_TRUE(side && side->IsBOF());
    EXPECT_EQ(side->GetKeyValue().GetInteger(), 2);
    ASSERT_TRUE(side->QueryShape(line));
    // Row 2's line starts at (5, 0).
    EXPECT_EQ(line.GetPoints().front(), (EVertex{5, 0}));
    EXPECT_TRUE(side->MoveNext());
    // The one-row set still answers true once more, stepping onto EOF.
    EXPECT_TRUE(side->IsEOF());
}

TEST_F(KovaTest, ColumnListReadsTheNamedColumns) {
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    const std::vector<std::string> columns = {"label"};
    std::unique_ptr<ERecordSet> set = roads->CreateRecordSet("", &columns);
    ASSERT_TRUE(set);
    // A list naming only label is enough to read that column from every row.
    EXPECT_EQ(Column(*set, "label"), (std::vector<std::string>{"Main", "Side"}));
}

TEST_F(KovaTest, MixedLayersKeepTheirOwnShapeKind) {
    // Each case names a layer, a where clause and the names expected from it, compared after
    // sorting.
    struct Case {
        const char* layer;
        const char* where;
        std::vector<std::string> names;
    } cases[] = {
        {"mixed.shape.Points", "", {"p1", "p2", "nil"}},
        {"mixed.shape.Polygons", "", {"a1", "nil"}},
        {"mixed.shape.Points", "name <> 'p1'", {"p2", "nil"}},
        {"mixed.shape.Polygons", "name LIKE 'p%'", {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<EKovaTable> table = OpenLayer(c.layer);
        ASSERT_TRUE(table->IsOpen()) << c.layer;
        EXPECT_TRUE(table->IsMixed());
        std::unique_ptr<ERecordSet> set = table->CreateRecordSet(c.where, nullptr);
        ASSERT_TRUE(set);
        std::vector<std::string> names = Column(*set, "name");
        std::sort(names.begin(), names.end());
        std::vector<std::string> expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.layer << " where " << c.where;
    }
    // Pins the exact filter text, spacing included, for a column named SHAPE and family 5.
    EXPECT_EQ(EKovaTable::EntityFilter("SHAPE", 5),
              "(( SHAPE.ENTITY = 8) OR ( SHAPE.ENTITY = 264) OR (SHAPE.ENTITY = 0))");
}

TEST_F(KovaTest, MultipartPointsReadAsMultiPoints) {
    std::unique_ptr<EKovaTable> wells = OpenLayer("wells.shape.MultiPoints");
    std::unique_ptr<ERecordSet> set = wells->CreateRecordSet("", nullptr);
    ASSERT_TRUE(set && set->IsBOF());
    std::unique_ptr<EShape> shape = set->GetShape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetShapeType(), EShape::kMultiPoint);
    // The first well is one multi-point of two points, not two separate point records.
    EXPECT_EQ(static_cast<EMultiPoint&>(*shape).GetNumPoints(), 2);
}

// Hostile text in where clauses, layer and table names, column lists and join
// keys reaches no statement of its own.
TEST_F(KovaTest, HostileTextCannotReachOutside) {
    // Ends the statement, adds a second one and comments out whatever follows it.
    const std::string drop = "; DROP TABLE road_notes; --";
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    // The stray parenthesis and the extra statement give an empty set at EOF, not a failure.
    std::unique_ptr<ERecordSet> set = roads->CreateRecordSet("1=1)" + drop, nullptr);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->IsEOF());
    EXPECT_FALSE(set->MoveNext());

    // A column name carrying the same text is treated as an unknown column, which gives an empty
    // set.
    const std::vector<std::string> columns = {"label" + drop};
    std::unique_ptr<ERecordSet> listed = roads->CreateRecordSet("", &columns);
    ASSERT_TRUE(listed);
    EXPECT_TRUE(listed->IsEOF());

    // A double quote in a layer name is not accepted, so these names open no layer.
    for (const std::string& name :
         {"roads\"" + drop + ".shape.Lines", "owner.roads.shape\"" + drop + ".Lines"})
        EXPECT_FALSE(OpenLayer(name)->IsOpen()) << name;
    EXPECT_FALSE(workspace->OpenAttributeTable("road_notes\"" + drop)->IsOpen());

    std::unique_ptr<ETable> notes = workspace->OpenAttributeTable("road_notes");
    ASSERT_TRUE(notes->IsOpen());
    bool linked = false;
    // Both the join's where text and its key column are refused when they carry the extra
    // statement.
    EXPECT_FALSE(roads->AddRelatedAttributes2("id = 1 OR 1" + drop,
                                              static_cast<EAttributeTable*>(notes.get()), "road_id",
                                              false, linked));
    EXPECT_FALSE(roads->AddRelatedAttributes2("id", static_cast<EAttributeTable*>(notes.get()),
                                              "road_id" + drop, false, linked));
    // road_notes still has its two rows, which shows that no DROP ran.
    EXPECT_EQ(Sql("SELECT count(*) FROM road_notes"), "2");
}

TEST_F(KovaTest, JoinsOnlyTablesOfThisServer) {
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    // Built in this process, so it belongs to no connection of this plug-in's server.
    EAttributeTable foreign("road_notes");
    bool linked = false;
    // Joining a table from outside this server is refused; the test still expects linked to be set
    // true.
    EXPECT_FALSE(roads->AddRelatedAttributes2("id", &foreign, "road_id", false, linked));
    EXPECT_TRUE(linked);

    std::unique_ptr<ETable> notes = workspace->OpenAttributeTable("road_notes");
    ASSERT_TRUE(notes->IsOpen());
    linked = false;
    ASSERT_TRUE(roads->AddRelatedAttributes2("id", static_cast<EAttributeTable*>(notes.get()),
                                             "road_id", false, linked));
    // Joined fields are named after their table, so note becomes "road_notes.note".
    EXPECT_TRUE(roads->ContainsField("road_notes.note"));
    // The where clause can test a joined field, and the joined row here belongs to road Side.
    std::unique_ptr<ERecordSet> set = roads->CreateRecordSet("road_notes.note = 'gravel'", nullptr);
    ASSERT_TRUE(set && set->IsBOF());
    EXPECT_EQ(set->GetFieldValue("road_notes.note").GetString(), "gravel");
    EXPECT_EQ(set->GetFieldValue("label").GetString(), "Side");
    // Removing the joins takes the joined fields off the layer again.
    EXPECT_TRUE(roads->RemoveAllRelatedAttributes2());
    EXPECT_FALSE(roads->ContainsField("road_notes.note"));
}

TEST_F(KovaTest, AttributeRecordSetsReadPlainTables) {
    std::unique_ptr<ETable> notes = workspace->OpenAttributeTable("road_notes");
    ASSERT_TRUE(notes->IsOpen());
    // Of the two notes, only one has road_id > 1.
    std::unique_ptr<ERecordSet> set = notes->CreateRecordSet("road_id > 1", nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(Column(*set, "note"), std::vector<std::string>{"gravel"});
    EXPECT_EQ(set->GetNumRecords(), 1);
    // A plain table has no row id, so its key value is -1, and it has no shape.
    EXPECT_EQ(set->GetKeyValue().GetInteger(), -1);
    EXPECT_FALSE(set->GetShape());
    EColumnStats stats;
    stats.Init(true, true, true, true, false);
    // The statistics run over the filtered rows, giving one row whose road_id is 2.
    ASSERT_TRUE(set->ComputeColumnStats("road_id", stats));
    EXPECT_EQ(stats.m_count, 1);
    EXPECT_EQ(stats.m_maximum, 2);
    // An unknown table still gives a table object, just closed.
    EXPECT_FALSE(workspace->OpenAttributeTable("no_such_table")->IsOpen());
}

TEST_F(KovaTest, RealDepositsReadAndSearch) {
    // The deposits and states tables exist only when the test data set named by TRACTVIEW_TESTDATA
    // was loaded.
    if (!HasRealData())
        GTEST_SKIP() << "the deposits and states shapefiles are not in the test data";
    std::unique_ptr<EKovaTable> deposits = OpenLayer("deposits.geom.Points");
    ASSERT_TRUE(deposits->IsOpen());
    std::unique_ptr<ERecordSet> all = deposits->CreateRecordSet("", nullptr);
    ASSERT_TRUE(all);
    long count = 0;
    // Starts with more true because a new set already stands on its first record; each record with
    // a shape is counted.
    for (bool more = true; more && !all->IsEOF(); more = all->MoveNext())
        count += all->GetShape() != nullptr;
    EXPECT_EQ(std::to_string(count), Sql("SELECT count(*) FROM deposits"));

    const ERectangle extent = deposits->GetExtent();
    EXPECT_LT(extent.minX, extent.maxX);
    const EPoint middle = extent.Center();
    // The lower-left quarter of the extent: extent (0, 0, 10, 8) has centre (5, 4) and gives view
    // (0, 0, 5, 4).
    const ERectangle view(extent.minX, extent.minY, middle.x, middle.y);
    std::unique_ptr<ERecordSet> inView = deposits->SearchByShape(view, 0, true, "", nullptr);
    ASSERT_TRUE(inView);
    long found = 0;
    for (bool more = true; more && !inView->IsEOF(); more = inView->MoveNext())
        ++found;
    const std::string box = std::to_string(view.minX) + "," + std::to_string(view.minY) + "," +
                            std::to_string(view.maxX) + "," + std::to_string(view.maxY);
    // The server's && operator compares bounding boxes, and the envelope takes each deposit's own
    // SRID. The plug-in's search must find the same count.
    EXPECT_EQ(std::to_string(found),
              Sql("SELECT count(*) FROM deposits WHERE geom && ST_MakeEnvelope(" + box +
                  ", ST_SRID(geom))"));
    // The quarter must hold some deposits but not all of them, so the search really filters.
    EXPECT_GT(found, 0);
    EXPECT_LT(found, count);

    // Contained by is the server's ST_CoveredBy (a deposit on the state line counts), and
    // the state's shape goes to the client and back as exact binary coordinates: the
    // search finds exactly the deposits the server's own test finds in the state without
    // holes that holds the most of them. A record set answers MoveNext once more at its
    // end, onto EOF, where no record is read.
    const std::string busiest =
        Sql("SELECT s.ogc_fid FROM deposits d JOIN states s ON ST_CoveredBy(d.geom, s.geom)"
            " WHERE ST_NRings(s.geom) = ST_NumGeometries(s.geom)"
            " GROUP BY s.ogc_fid ORDER BY count(*) DESC LIMIT 1");
    ASSERT_FALSE(busiest.empty()) << "no state holds a deposit";
    std::vector<long> covered;
    for (const std::string& id :
         SqlColumn("SELECT d.ogc_fid FROM deposits d, states s WHERE s.ogc_fid = " + busiest +
                   " AND ST_CoveredBy(d.geom, s.geom) ORDER BY d.ogc_fid"))
        covered.push_back(std::stol(id));
    ASSERT_FALSE(covered.empty());
    std::unique_ptr<EKovaTable> states = OpenLayer("states.geom.Polygons");
    ASSERT_TRUE(states->IsOpen());
    // Reads back through the plug-in the state the server chose, so its shape comes from the
    // client side.
    std::unique_ptr<ERecordSet> one = states->CreateRecordSet("ogc_fid = " + busiest, nullptr);
    ASSERT_TRUE(one && !one->IsEOF() && one->GetShape());
    std::unique_ptr<ERecordSet> inside =
        deposits->SearchByShape(*one->GetShape(), EFeatureTable::kContainedBy, true, "", nullptr);
    ASSERT_TRUE(inside);
    std::vector<long> foundInside;
    // No more flag here: the loop stops only on IsEOF, so it relies on the set reaching EOF after
    // its last record.
    for (; !inside->IsEOF(); inside->MoveNext())
        foundInside.push_back(inside->GetFieldValue("FeatureId").GetInteger());
    std::sort(foundInside.begin(), foundInside.end());
    // FeatureId holds the table's ogc_fid, so the sorted ids compare directly with the server's
    // list.
    EXPECT_EQ(foundInside, covered);
    EXPECT_LT(foundInside.size(), static_cast<std::size_t>(count));

    EColumnStats stats;
    stats.Init(true, true, false, false, false);
    std::unique_ptr<ERecordSet> again = deposits->CreateRecordSet("", nullptr);
    // Counting FeatureId over a fresh, unfiltered set must give the table's row count.
    ASSERT_TRUE(again->ComputeColumnStats("FeatureId", stats));
    EXPECT_EQ(std::to_string(stats.m_count), Sql("SELECT count(*) FROM deposits"));
}

}  // namespace
}  // namespace kovasrc_test
