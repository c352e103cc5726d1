// Building the map/view tree from the project database.
#include <gtest/gtest.h>

#include "platform/projectdb/Database.h"
#include "viewer/core/AppError.h"
#include "viewer/core/MapTree.h"
#include "viewer/core/tests/ProjectFixture.h"

namespace tractview::core::test {
namespace {

// Builds MapTree objects straight from small project databases. The tests check the node list the
// tree produces and its lookups by view id, map id and node key. They also check broken data:
// missing maps or views throw AppError with a number and a text, problems within one view are
// collected in LoadMessages while the build goes on, and a view listed under itself throws rather
// than recursing. open appends the given rows to the schema and opens project.db.
class MapTreeTest : public ProjectTest {
  protected:
    projectdb::Database open(const std::string& rows) {
        makeDatabase(std::string(kSchema) + rows);
        return projectdb::Database(dir() + "/project.db");
    }
};

constexpr const char* kTwoMaps = R"sql(
INSERT INTO MapInfo VALUES (3, 'Alaska', NULL, 31, 2), (1, 'Conterminous US', 'us.html', 1, 1);
INSERT INTO ViewInfo VALUES (1, 'All', 'all.html', 0, 1, 2), (2, 'Copper', NULL, 0, 1, 1),
  (22, 'Porphyry', NULL, 2, 1, 9), (21, 'Sediment', NULL, 2, 1, 1),
  (211, 'Deep', NULL, 21, 1, 1), (31, 'Gold', NULL, 0, 3, 1);
INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder) VALUES (1, 'States', 1), (2, 'Rivers', 2);
INSERT INTO ViewLayer VALUES (1, 2, 1), (1, 1, 1), (22, 1, 1), (211, 2, 0), (31, 1, 1);
)sql";

// Keys are the id plus M for a map or V for a view, and each shape entry reads parent>key:text.
// Conterminous US comes first although it is inserted second. Porphyry precedes Sediment although
// its order value is 9.
TEST_F(MapTreeTest, BuildsMapsViewsAndNestedSubViews) {
    auto db = open(kTwoMaps);
    LoadMessages messages;
    const MapTree tree(db, messages);
    std::vector<std::string> shape;
    for (const TreeNode& n : tree.nodes()) {
        shape.push_back(n.parentKey + ">" + n.key + ":" + n.text);
    }
    // Maps and top-level views by DisplayOrder; sub-views in the database's order.
    EXPECT_EQ(shape, (std::vector<std::string>{">root: Aurelith", "root>1M:Conterminous US",
                                               "1M>2V:Copper", "2V>22V:Porphyry", "2V>21V:Sediment",
                                               "21V>211V:Deep", "1M>1V:All", "root>3M:Alaska",
                                               "3M>31V:Gold"}));
    // Layers follow LayerInfo DisplayOrder, not ViewLayer order: Rivers is inserted first for view
    // 1, yet States with order 1 leads.
    EXPECT_EQ(tree.view(1)->colLayers, (std::vector<std::string>{"States", "Rivers"}));
    EXPECT_TRUE(tree.view(2)->colLayers.empty());  // has sub-views
    EXPECT_EQ(tree.view(211)->ParentMap->MapId, 1);
    EXPECT_EQ(tree.view(31)->ParentMap->MapName, "Alaska");
    EXPECT_EQ(tree.htmlOfNode("1M"), "us.html");
    EXPECT_EQ(tree.htmlOfNode("1V"), "all.html");
    EXPECT_EQ(tree.htmlOfNode("root"), "");
    EXPECT_TRUE(ui_.calls().empty());
    // regionMapId is static, and an empty region name gives map 1.
    EXPECT_EQ(MapTree::regionMapId("Alaska"), 3);
    EXPECT_EQ(MapTree::regionMapId(""), 1);
    // No MapInfo row has id 2, so map(2) throws.
    EXPECT_THROW(tree.map(2), AppError);
}

TEST_F(MapTreeTest, MissingMapsAndViewsStopTheBuild) {
    struct Case {
        const char* rows;
        long number;
        const char* text;
    };
    const Case cases[] = {
        {"", 34543, "No Maps found in LayerInfo Table"},
        {"INSERT INTO MapInfo VALUES (7, 'M', NULL, 1, 1);", 43454, "No views found for Map: 7"},
    };
    for (const Case& c : cases) {
        // Removing the file first keeps the previous case's rows out of the new database.
        std::filesystem::remove(dir() + "/project.db");
        auto db = open(c.rows);
        try {
            LoadMessages messages;
            MapTree tree(db, messages);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const AppError& e) {
            // Each error carries the number and the text from the table above.
            EXPECT_EQ(e.number(), c.number);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST_F(MapTreeTest, AMapRowMayNameItsCoordinateSystem) {
    // CoordSys is an added column set only for map 1, so map 3 reads it as null.
    auto db = open(std::string(kTwoMaps) +
                   "ALTER TABLE MapInfo ADD COLUMN CoordSys TEXT;"
                   "UPDATE MapInfo SET CoordSys = 'EPSG:5070' WHERE MapId = 1;");
    LoadMessages messages;
    const MapTree tree(db, messages);
    EXPECT_EQ(tree.map(1)->CoordSys, "EPSG:5070");
    EXPECT_EQ(tree.map(3)->CoordSys, "");  // null: the first layer's
}

TEST_F(MapTreeTest, LeafViewProblemsAreReportedAndTheBuildGoesOn) {
    auto db = open(R"sql(
INSERT INTO MapInfo VALUES (1, 'M', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Empty', NULL, 0, 1, 1), (2, 'Twice', NULL, 0, 1, 2);
INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder) VALUES (1, 'A', 1), (2, 'a', 2), (3, 'B', 3);
INSERT INTO ViewLayer VALUES (2, 1, 1), (2, 2, 1), (2, 3, 1);
)sql");
    LoadMessages messages;
    const MapTree tree(db, messages);
    // View 1 has no layers, and in view 2 layer a collides with A, so names are matched without
    // regard to case.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(ui_.calls().empty()) << "the window shows them, not the tree";
    EXPECT_EQ(messages[0].layer, "");
    EXPECT_EQ(messages[1].layer, "a");
    // Each text joins Error: with the number, the message, and For layer with the layer name,
    // using CRLF. The name is empty when no layer is involved.
    EXPECT_EQ(messages[0].text, "Error: 234\r\nNo layers found for ViewId = 1\r\nFor layer ");
    EXPECT_EQ(messages[1].text,
              "Error: 457\r\nThis key is already associated with an element of this "
              "collection\r\nFor layer a");
    EXPECT_EQ(tree.view(2)->colLayers, std::vector<std::string>{"A"});  // the rest skipped
}

TEST_F(MapTreeTest, AViewListedUnderItselfStopsInsteadOfNestingForEver) {
    // Two rows share view id 3, one of them a child of 3: each read finds it again.
    auto db = open(R"sql(
INSERT INTO MapInfo VALUES (1, 'M', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'Top', NULL, 0, 1, 1), (3, 'Child', NULL, 1, 1, 1),
  (3, 'Again', NULL, 3, 1, 1);
)sql");
    LoadMessages messages;
    // Reading view 3's children finds the row with id 3 again, so the build must throw AppError
    // rather than loop.
    EXPECT_THROW(MapTree tree(db, messages), AppError);
}

}  // namespace
}  // namespace tractview::core::test
