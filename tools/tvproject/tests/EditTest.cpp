// Building a project with the tool: keys, files, default drawings, settings.
#include <gtest/gtest.h>

#include "tools/tvproject/tests/ProjectTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace tvproject_test;
using tractview::test_support::readBytes;
using tractview::test_support::TempFolder;

// Each case starts from a points shapefile in source and an empty project made with new.
class ProjectEdit : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "source");
        writePoints(dir_ / "source/sites.shp", samplePoints());
        ASSERT_EQ(tvproject({"new", project()}).exitCode, 0);
    }
    std::string project() const { return dir_.str("proj"); }
    std::string sites() const { return dir_.str("source/sites.shp"); }
    std::string query(const std::string& sql) const { return queryText(project(), sql); }

    TempFolder dir_{"tvproject"};
};

// A fresh project must take a map and a layer without any ids given, and new must write its
// settings file and folders.
TEST_F(ProjectEdit, NewProjectOpensWithoutEditingIds) {
    const std::string qop = readBytes(dir_ / "proj/tractview.qop");
    EXPECT_NE(qop.find("DefaultDb=project.db"), std::string::npos);
    // DataPath ends in a backslash and the line ends in CRLF, the form written into tractview.qop.
    EXPECT_NE(qop.find("DataPath=data\\\r\n"), std::string::npos);
    EXPECT_NE(qop.find("Local=Yes"), std::string::npos);
    // new also places a logo image under data/images.
    EXPECT_TRUE(fs::is_regular_file(dir_ / "proj/data/images/ferrow_print_logo.bmp"));

    ASSERT_EQ(tvproject({"add-map", project(), "--name", "Region"}).exitCode, 0);
    const ToolRun added = tvproject({"add-layer", project(), "--map", "Region", sites()});
    ASSERT_EQ(added.exitCode, 0) << added.err;

    // The first map gets MapId 1, and adding a layer to a map with no views creates a view that
    // becomes the map's default.
    EXPECT_EQ(query("SELECT MapId FROM MapInfo"), "1");
    const std::string view = query("SELECT ViewId FROM ViewInfo WHERE MapId = 1");
    EXPECT_EQ(query("SELECT DefaultViewId FROM MapInfo"), view);
    // ShapePath is stored relative to the data folder: the copied sites.shp lies in data/source.
    EXPECT_EQ(query("SELECT ShapePath || '|' || ShapeFile FROM LayerInfo"), "source|sites.shp");
    EXPECT_EQ(query("SELECT count(*) FROM ViewLayer WHERE Visible = 1 AND ViewId = " + view), "1");
    // Copied with every companion into the data folder.
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        EXPECT_TRUE(fs::is_regular_file(dir_ / (std::string("proj/data/source/sites") + ext)))
            << ext;
    }
    // The identifier is the first field whose values are all different.
    EXPECT_EQ(query("SELECT IdField FROM LayerInfo"), "ID");
    // A second new on the same folder exits 2 and leaves the existing project as it is.
    EXPECT_EQ(tvproject({"new", project()}).exitCode, 2);  // a project is never overwritten
}

// The cases run in order on one project, so each id depends on what earlier cases took.
TEST_F(ProjectEdit, MapIdsFollowTheRegionsStartUpOpens) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        const char* id;
    };
    // A map for region Alaska takes id 3; maps without a region fill the lowest free id, 1 then 2,
    // and then 4 because Alaska holds 3; a second Alaska map, a repeated name and an unknown
    // region are refused.
    const Case cases[] = {
        {{"--name", "Alaska", "--region", "Alaska"}, 0, "3"},
        {{"--name", "Lower 48"}, 0, "1"},
        {{"--name", "Third"}, 0, "2"},
        {{"--name", "Fourth"}, 0, "4"},
        {{"--name", "Again", "--region", "Alaska"}, 2, nullptr},
        {{"--name", "Third"}, 2, nullptr},  // names identify maps
        {{"--name", "Moon", "--region", "Moon"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"add-map", project()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = tvproject(args);
        // options[1] is always the map name, used to tell cases apart in failures.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options[1] << run.err;
        if (c.id) {
            EXPECT_EQ(query("SELECT MapId FROM MapInfo WHERE MapName = '" + c.options[1] + "'"),
                      c.id);
        }
    }
    // Four maps at the end show that the refused commands added nothing.
    EXPECT_EQ(query("SELECT count(*) FROM MapInfo"), "4");
}

// The drawing is read as ValueMapRendered|ClassBreakRendered|LabelRendered|RenderFieldName, with
// null shown as 0 or empty.
TEST_F(ProjectEdit, DefaultDrawingIsChosenFromTheField) {
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    struct Case {
        const char* field;
        const char* drawing;  // what the row says
    };
    // No field gives a single symbol; KIND, text with few values, gives a value map; VAL and ID,
    // both numbers, give class breaks.
    const Case cases[] = {
        {"", "0|0|0|"},
        {"KIND", "1|0|0|KIND"},
        {"VAL", "0|1|0|VAL"},
        {"ID", "0|1|0|ID"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case adds a layer named layer1, layer2 and so on, so its row can be found by name.
        const std::string name = "layer" + std::to_string(++n);
        std::vector<std::string> args = {"add-layer", project(), "--map", "M",
                                         sites(),     "--name",  name};
        if (*c.field) {
            args.insert(args.end(), {"--field", c.field});
        }
        const ToolRun run = tvproject(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(query("SELECT coalesce(ValueMapRendered,0) || '|' || "
                        "coalesce(ClassBreakRendered,0) || '|' || coalesce(LabelRendered,0) || "
                        "'|' || coalesce(RenderFieldName,'') FROM LayerInfo WHERE LayerName = '" +
                        name + "'"),
                  c.drawing)
            << c.field;
    }
    // The value map has a look-up table: one distinct colour per kind, in first-seen order,
    // with the size and style the viewer needs for it.
    const std::string lut = query("SELECT ValueMapLut FROM LayerInfo WHERE LayerName = 'layer2'");
    // layer2 is the KIND case, so it must have a look-up table named in ValueMapLut.
    ASSERT_FALSE(lut.empty());
    // The table's KIND column holds each kind once, in the order the sample points first show
    // them.
    EXPECT_EQ(query("SELECT group_concat(KIND, ',') FROM " + lut), "Mine,Prospect,Occurrence");
    EXPECT_EQ(query("SELECT count(DISTINCT color) FROM " + lut), "3");
    EXPECT_EQ(query("SELECT SymbolSize IS NOT NULL AND SymbolStyle IS NOT NULL FROM LayerInfo "
                    "WHERE LayerName = 'layer2'"),
              "1");
    // Successive single symbols are told apart by colour.
    EXPECT_NE(query("SELECT Symbolcolor FROM LayerInfo WHERE LayerName = 'layer1'"),
              query("SELECT Symbolcolor FROM LayerInfo WHERE LayerName = 'layer3'"));
}

// With 20 distinct texts, one per point, the field gets no value map and the layer keeps a single
// symbol.
TEST_F(ProjectEdit, TextFieldOfManyValuesGetsASingleSymbol) {
    std::vector<PointRow> many;
    // Each point gets its own KIND value, kind0 to kind19.
    for (int i = 0; i < 20; ++i) {
        many.push_back({double(i), double(i), i, "kind" + std::to_string(i), double(i)});
    }
    writePoints(dir_ / "source/many.shp", many);
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    const ToolRun run = tvproject(
        {"add-layer", project(), "--map", "M", dir_.str("source/many.shp"), "--field", "KIND"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(query("SELECT coalesce(ValueMapRendered, 0) FROM LayerInfo"), "0");
}

// Each option fails at a different stage of add-layer; after every failure no layer, no created
// view and no copied shapefile may remain.
TEST_F(ProjectEdit, AFailedChangeLeavesNothingBehind) {
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    // An unknown field, a style that is no number, a column the table lacks and a view the map
    // lacks.
    const std::vector<std::vector<std::string>> failures = {
        {"--field", "NOPE"},
        {"--SymbolStyle", "dotted"},
        {"--NoSuchColumn", "1"},
        {"--view", "No such view"},
    };
    for (const auto& options : failures) {
        std::vector<std::string> args = {"add-layer", project(), "--map", "M", sites()};
        args.insert(args.end(), options.begin(), options.end());
        const ToolRun run = tvproject(args);
        // Exit code 2 marks a refused command, with its reason written to err.
        EXPECT_EQ(run.exitCode, 2) << options[0];
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(query("SELECT count(*) FROM LayerInfo"), "0") << options[0];
        EXPECT_EQ(query("SELECT count(*) FROM ViewInfo"), "0") << options[0];
        EXPECT_FALSE(fs::exists(dir_ / "proj/data/source/sites.shp")) << options[0];
    }
}

TEST_F(ProjectEdit, ColumnsAreSetByOptionAndBySet) {
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    ASSERT_EQ(tvproject({"add-view", project(), "--map", "M", "--name", "Main"}).exitCode, 0);
    ASSERT_EQ(tvproject({"add-view", project(), "--map", "M", "--name", "Other"}).exitCode, 0);
    // Column options are matched whatever their case, as --symbolcolor shows, and --set takes
    // KEY=value for any column.
    const ToolRun run = tvproject({"add-layer", project(), "--map", "M", sites(), "--name", "Sites",
                                   "--view", "Main", "--symbolcolor", "#FF8000", "--MaxScaleFactor",
                                   "0.25", "--set", "LabelField=KIND"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // #FF8000 is stored with red in the low byte and green in the next: 255 + 256 * 128 = 33023.
    EXPECT_EQ(query("SELECT Symbolcolor || '|' || MaxScaleFactor || '|' || LabelField FROM "
                    "LayerInfo"),
              std::to_string(255 + 256 * 128) + "|0.25|KIND");
    // Only view 1, Main, lists the layer; Other does not.
    EXPECT_EQ(query("SELECT group_concat(ViewId) FROM ViewLayer"), "1");

    struct Case {
        std::vector<std::string> args;
        const char* sql;
        const char* expected;
    };
    // The cases change one project in order: "0,0,255" puts blue in the third byte, 255 * 65536 =
    // 16711680; an empty value stores NULL; a new LayerId, ViewId or MapId is carried into the
    // rows that refer to it.
    const Case cases[] = {
        {{"--layer", "Sites", "Symbolcolor=0,0,255"},
         "SELECT Symbolcolor FROM LayerInfo",
         "16711680"},
        {{"--layer", "Sites", "Html="}, "SELECT Html IS NULL FROM LayerInfo", "1"},
        {{"--layer", "Sites", "LayerId=40"}, "SELECT LayerId FROM ViewLayer", "40"},
        {{"--view", "Other", "--layer", "Sites", "Visible=no"},
         "SELECT Visible FROM ViewLayer WHERE ViewId = 2",
         "0"},
        {{"--view", "Main", "ViewId=7"}, "SELECT DefaultViewId FROM MapInfo", "7"},
        {{"--map", "M", "MapId=3"}, "SELECT group_concat(DISTINCT MapId) FROM ViewInfo", "3"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"set", project()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun set = tvproject(args);
        EXPECT_EQ(set.exitCode, 0) << c.args.back() << set.err;
        EXPECT_EQ(query(c.sql), c.expected) << c.args.back();
    }
    // A value that does not parse for a numeric column is refused with exit 2.
    EXPECT_EQ(tvproject({"set", project(), "--layer", "Sites", "SymbolSize=big"}).exitCode, 2);
    // So is a layer name that does not exist.
    EXPECT_EQ(tvproject({"set", project(), "--layer", "Nobody", "SymbolSize=1"}).exitCode, 2);
}

// A map names its coordinate system in CoordSys, a column databases made before it
// lack: set adds it in the same transaction as the change, and refuses a text PROJ
// cannot read.
TEST_F(ProjectEdit, MapSystemIsSetAddingItsColumnWhenAbsent) {
    // Map M gets MapId 1.
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    // The Alaska map takes MapId 3, so setting M's MapId to 3 below collides and makes that change
    // fail after CoordSys was set.
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "Alaska", "--region", "Alaska"}).exitCode,
              0);
    // Drops the column through a direct connection to reproduce a database made before maps had
    // CoordSys.
    const auto dropColumn = [&] {
        tractview::tvproject::SqliteStore(fs::path(project()) / "project.db",
                                          tractview::tvproject::SqliteStore::Mode::OpenExisting)
            .execute("ALTER TABLE MapInfo DROP COLUMN CoordSys");
    };
    const auto hasColumn = [&] {
        return query("SELECT count(*) FROM pragma_table_info('MapInfo') WHERE name = 'CoordSys'");
    };
    struct Case {
        const char* name;
        bool columnBefore;
        std::vector<std::string> settings;
        int exitCode;
        const char* column;  // afterwards: "1" present, "0" absent
        const char* value;   // of map M's CoordSys, when present
    };
    const Case cases[] = {
        {"EPSG code, column absent", false, {"CoordSys=EPSG:5070"}, 0, "1", "EPSG:5070"},
        {"PROJ string",
         true,
         {"CoordSys=+proj=longlat +datum=WGS84"},
         0,
         "1",
         "+proj=longlat +datum=WGS84"},
        {"emptied back to the first layer's", true, {"CoordSys="}, 0, "1", ""},
        {"text PROJ cannot read", true, {"CoordSys=Mercator, more or less"}, 2, "1", ""},
        {"unreadable, column absent", false, {"CoordSys=Mercator"}, 2, "0", ""},
        // The key change fails after the column was added: both are undone.
        {"failing later in the change", false, {"CoordSys=EPSG:5070", "MapId=3"}, 2, "0", ""},
    };
    // The cases run in order on one project; a column is dropped only for cases that want it
    // absent, and the others see what the previous case left.
    for (const auto& c : cases) {
        // Checking first avoids dropping a column that is already gone.
        if (!c.columnBefore && hasColumn() == "1") {
            dropColumn();
        }
        std::vector<std::string> args = {"set", project(), "--map", "M"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        const ToolRun run = tvproject(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << run.err;
        EXPECT_EQ(hasColumn(), c.column) << c.name;
        // A refused change leaves the value the previous case stored; after the emptied case that
        // value is null, read as "".
        if (hasColumn() == "1") {
            EXPECT_EQ(query("SELECT ifnull(CoordSys, '') FROM MapInfo WHERE MapName = 'M'"),
                      c.value)
                << c.name;
        }
    }
}

// Adding a child view to a view that lists layers moves those layers down, so they stay shown; the
// default view follows to the deepest view.
TEST_F(ProjectEdit, NestedViewsKeepTheirLayersShown) {
    ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    ASSERT_EQ(tvproject({"add-layer", project(), "--map", "M", sites()}).exitCode, 0);
    // The layer's view becomes a parent: its layers move to where they are shown.
    ASSERT_EQ(tvproject({"add-view", project(), "--map", "M", "--name", "Detail", "--parent",
                         "All layers"})
                  .exitCode,
              0);
    ASSERT_EQ(
        tvproject({"add-view", project(), "--map", "M", "--name", "Deeper", "--parent", "Detail"})
            .exitCode,
        0);
    EXPECT_EQ(query("SELECT ViewName FROM ViewInfo v, MapInfo m WHERE v.ViewId = "
                    "m.DefaultViewId"),
              "Deeper");
    // The single layer now sits in view 3, Deeper, having moved down through Detail.
    EXPECT_EQ(query("SELECT count(*) FROM ViewLayer WHERE ViewId = 3"), "1");
    const ToolRun list = tvproject({"list", project()});
    ASSERT_EQ(list.exitCode, 0);
    // list prints the map, its views and layers as a tree, indented two spaces per level, marking
    // the start-up map and the default view.
    EXPECT_NE(list.out.find("map 1 M (opens at start-up)\n"
                            "  view 1 All layers\n"
                            "    view 2 Detail\n"
                            "      view 3 Deeper (default)\n"
                            "        layer 1 sites: source\\sites.shp, marker\n"),
              std::string::npos)
        << list.out;
    // A view with sub-views shows none of its own layers: adding to it is refused.
    EXPECT_EQ(tvproject({"add-layer", project(), "--map", "M", sites(), "--name", "x", "--view",
                         "Detail"})
                  .exitCode,
              2);
}

// Every command answers --help with exit 0 and its usage line; a missing command, an unknown one,
// a missing project or an option lacking its value give exit 2.
TEST(TvProjectUsage, EveryCommandHasHelp) {
    for (const char* command :
         {"new", "add-map", "add-view", "add-layer", "set", "list", "check", "import-mdb"}) {
        const ToolRun run = tvproject({command, "--help"});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_NE(run.out.find(std::string("usage: tvproject ") + command), std::string::npos)
            << command;
    }
    EXPECT_EQ(tvproject({"--help"}).exitCode, 0);
    // rfind with position 0 only matches at the start, so this checks that the version output
    // begins with "tvproject ".
    EXPECT_EQ(tvproject({"--version"}).out.rfind("tvproject ", 0), 0u);
    EXPECT_EQ(tvproject({}).exitCode, 2);
    EXPECT_EQ(tvproject({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(tvproject({"list"}).exitCode, 2);
    EXPECT_EQ(tvproject({"add-map", "/nonexistent", "--name"}).exitCode, 2);
}

}  // namespace
