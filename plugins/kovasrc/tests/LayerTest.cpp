// Layer names, opening layers and their fields.
#include <algorithm>

#include "plugins/kovasrc/tests/KovaFixture.h"

namespace kovasrc_test {
namespace {

bool Lists(const std::vector<std::string>& names, const std::string& name) {
    // Order-free membership test, because the workspace lists names in no promised order.
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Each table appears once per shape family it holds. mixed holds polygons and points but no lines,
// so no Lines name is listed. wells is listed only as multi-points, not as points.
TEST_F(KovaTest, ListsOneNamePerShapeFamily) {
    std::vector<std::string> names;
    ASSERT_TRUE(workspace->GetTableNames(names, nullptr));
    EXPECT_TRUE(Lists(names, "mixed.shape.Polygons"));
    EXPECT_TRUE(Lists(names, "mixed.shape.Points"));
    EXPECT_FALSE(Lists(names, "mixed.shape.Lines"));
    EXPECT_TRUE(Lists(names, "wells.shape.MultiPoints"));
    EXPECT_FALSE(Lists(names, "wells.shape.Points"));
    EXPECT_TRUE(Lists(names, "labels.shape.Annotations"));
    EXPECT_TRUE(Lists(names, "owner.roads.shape.Lines"));

    // Asking only for the plain table class still succeeds but lists nothing.
    std::vector<std::string> none;
    EXPECT_TRUE(workspace->GetTableNames(none, &ETable::classETable));
    EXPECT_TRUE(none.empty());
}

// The name splits from the right into server table, spatial column and shape family, so a name
// with an owner keeps "owner.roads" whole.
TEST_F(KovaTest, OpensOwnerQualifiedNamesAndRefusesShortOnes) {
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    ASSERT_TRUE(roads->IsOpen());
    EXPECT_EQ(roads->GetServerTable(), "owner.roads");
    EXPECT_EQ(roads->GetSpatialColumn(), "shape");
    EXPECT_EQ(roads->GetShapeType(), EShape::kLine);
    // Each malformed name lacks a part or has an empty one; OpenLayer still answers an object,
    // only closed.
    for (const char* name : {"roads.Lines", "owner.roads.shape.", ".shape.Lines", "nodots"})
        EXPECT_FALSE(OpenLayer(name)->IsOpen()) << name;
}

TEST_F(KovaTest, FieldsFollowTheColumnsWithoutBlobs) {
    std::unique_ptr<EKovaTable> roads = OpenLayer("owner.roads.shape.Lines");
    ASSERT_TRUE(roads->IsOpen());
    std::vector<std::string> names;
    std::vector<int> types;
    // Field types are compared as the plug-in's integer codes.
    for (const ETableField& field : roads->GetFields())
        names.push_back(field.m_name), types.push_back(field.m_type);
    // The row id field comes first and the columns follow in table order; the layer's blob column
    // "photo" does not appear.
    EXPECT_EQ(names, (std::vector<std::string>{"FeatureId", "id", "label", "opened", "shape"}));
    EXPECT_EQ(types, (std::vector<int>{3, 3, 1, 7, 12}));
    ASSERT_NE(roads->QueryCoordinateSystem(), nullptr);
    EXPECT_FALSE(roads->QueryCoordinateSystem()->IsProjected());

    // Opened as a plain table: the same columns, no row id field, no blob.
    std::unique_ptr<ETable> plain = workspace->OpenAttributeTable("owner.roads");
    ASSERT_TRUE(plain->IsOpen());
    names.clear();
    for (const ETableField& field : plain->GetFields())
        names.push_back(field.m_name);
    // A plain table drops the blob and does not add a row id field, but keeps the ordinary
    // columns.
    EXPECT_EQ(std::count(names.begin(), names.end(), "photo"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "FeatureId"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "label"), 1);
}

// The test server's registration table is not the reader's to read.
TEST_F(KovaTest, CompanionTablesTheUserMayNotReadAreLeftAlone) {
    // This connection uses the reader's own login, not the fixture's superuser.
    std::unique_ptr<EDataSource> reader = Connect("reader", "secret");
    ASSERT_TRUE(reader);
    std::unique_ptr<EWorkspace> readerSpace = reader->OpenWorkspace("Default");
    std::unique_ptr<ETable> roads = readerSpace->OpenTable("owner.roads.shape.Lines");
    ASSERT_TRUE(roads->IsOpen()) << EDataSourceFactory::m_lastError;
    // Reading still works, and both rows come back, although the registration table cannot be read
    // by this user.
    EXPECT_EQ(Column(*roads->CreateRecordSet("", nullptr), "label"),
              (std::vector<std::string>{"Main", "Side"}));
    std::unique_ptr<ETable> labels = readerSpace->OpenTable("labels.shape.Annotations");
    ASSERT_TRUE(labels->IsOpen());
    EXPECT_EQ(labels->CreateRecordSet("", nullptr)->GetFieldValue("Text").GetString(), "Gold Hill");
}

TEST_F(KovaTest, AnnotationLayersAddEightFieldsAfterTheId) {
    // Annotation layers report their placement as lines.
    std::unique_ptr<EKovaTable> labels = OpenLayer("labels.shape.Annotations");
    ASSERT_TRUE(labels->IsOpen());
    EXPECT_EQ(labels->GetShapeType(), EShape::kLine);
    std::vector<std::string> names;
    for (const ETableField& field : labels->GetFields())
        names.push_back(field.m_name);
    const std::vector<std::string> expected = {"FeatureId", "Level",    "Symbol",
                                               "Just_",     "Height",   "Gap_Ratio",
                                               "X_Offset",  "Y_Offset", "Text"};
    ASSERT_GE(names.size(), expected.size());
    // Only the first nine fields are pinned; other columns of the table may follow them.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9), expected);
}

TEST_F(KovaTest, AnnotationValuesComeFromTheFeature) {
    std::unique_ptr<EKovaTable> labels = OpenLayer("labels.shape.Annotations");
    std::unique_ptr<ERecordSet> set = labels->CreateRecordSet("", nullptr);
    // A new set already stands on its first record, so values can be read without moving.
    ASSERT_TRUE(set && set->IsBOF());
    EXPECT_EQ(set->GetFieldValue("Symbol").GetInteger(), 7);
    EXPECT_EQ(set->GetFieldValue("Just_").GetInteger(), 7);
    EXPECT_EQ(set->GetFieldValue("Level").GetInteger(), 2);
    EXPECT_EQ(set->GetFieldValue("Text").GetString(), "Gold Hill");
    std::string text;
    // Index 4 is Height in the field order checked above; a floating value is written with six
    // decimals.
    EXPECT_TRUE(set->QueryStringAt(4, text));
    EXPECT_EQ(text, "1.500000");
    std::unique_ptr<EShape> placement = set->GetShape();
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->GetShapeType(), EShape::kLine);
    // The placement line runs horizontally at y = 3, from x = 3 to x = 6.
    EXPECT_EQ(placement->GetExtent(), ERectangle(3, 3, 6, 3));
    // Annotation record sets are read-only.
    EXPECT_FALSE(set->CanUpdate());
}

TEST_F(KovaTest, VersionedTestFollowsTheBuild) {
    // Marks public.wells as multiversion. IF NOT EXISTS and ON CONFLICT DO NOTHING let this run
    // again against a shared server that already has the row.
    Sql("CREATE TABLE IF NOT EXISTS public.kova_registration (table_schema name, table_name name,"
        " row_id_column name, multiversion boolean, PRIMARY KEY (table_schema, table_name));"
        "INSERT INTO kova_registration VALUES ('public', 'wells', 'id', true)"
        " ON CONFLICT DO NOTHING");
    std::unique_ptr<EKovaTable> wells = OpenLayer("wells.shape.MultiPoints");
    ASSERT_TRUE(wells->IsOpen());
    // Only builds with a client release of 80 or more treat a registered multiversion table as
    // versioned.
    EXPECT_EQ(wells->IsVersioned(), KOVACLIENT_RELEASE >= 80);
    std::unique_ptr<ERecordSet> set = wells->CreateRecordSet("", nullptr);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->CanUpdate(), KOVACLIENT_RELEASE < 80);  // versioned tables are not edited
    // mixed has no registration row, so it is never versioned.
    EXPECT_FALSE(OpenLayer("mixed.shape.Points")->IsVersioned());
}

}  // namespace
}  // namespace kovasrc_test
