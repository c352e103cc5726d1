// check on a table of broken projects: each fault is named with its file and row.
#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <sstream>

#include "tools/tvproject/ProjectFolder.h"
#include "tools/tvproject/SqliteStore.h"
#include "tools/tvproject/tests/ProjectTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace tvproject_test;
using tractview::test_support::readBytes;
using tractview::test_support::TempFolder;
using tractview::test_support::writeBytes;
using tractview::tvproject::SqliteStore;

// A project with one map, one view and the layers Sites (points) and Relief (an image).
class ProjectCheck : public ::testing::Test {
  protected:
    // Builds the project through the tool itself; the fault loop calls this again after deleting
    // proj and source, so each damage starts from an identical project.
    void SetUp() override {
        fs::create_directories(dir_ / "source");
        writePoints(dir_ / "source/sites.shp", samplePoints());
        // Relief is added before Sites, so Relief gets LayerId 1 and Sites LayerId 2, which the
        // expected row labels below rely on.
        writeGeoTiff(dir_ / "source/relief.tif");
        ASSERT_EQ(tvproject({"new", project()}).exitCode, 0);
        ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
        ASSERT_EQ(tvproject({"add-layer", project(), "--map", "M", dir_.str("source/relief.tif"),
                             "--name", "Relief"})
                      .exitCode,
                  0);
        ASSERT_EQ(tvproject({"add-layer", project(), "--map", "M", dir_.str("source/sites.shp"),
                             "--name", "Sites"})
                      .exitCode,
                  0);
    }
    std::string project() const { return dir_.str("proj"); }
    // add-layer copies source files below proj/data, keeping the source folder name, so damage is
    // done to the copies the project reads.
    fs::path data(const std::string& name) const { return dir_ / "proj/data" / name; }
    // Opens a separate connection and runs the SQL directly, getting past the tool's own checks;
    // the temporary store closes at the end of the statement, before the tool runs again.
    void sql(const std::string& text) {
        SqliteStore(dir_ / "proj/project.db", SqliteStore::Mode::OpenExisting).execute(text);
    }
    // Changes the Sites layer through the tool's set command, for damage the tool itself accepts
    // but check must still report.
    void set(const std::vector<std::string>& settings) {
        std::vector<std::string> args = {"set", project(), "--layer", "Sites"};
        args.insert(args.end(), settings.begin(), settings.end());
        ASSERT_EQ(tvproject(args).exitCode, 0);
    }

    TempFolder dir_{"tvproject"};
};

// The variants are applied one after another to the same project: the third drops CoordSys after
// the second filled it, and each state must still show 0 faults.
TEST_F(ProjectCheck, AWholeProjectPasses) {
    // As made, with the map's system named, and from before maps could name one.
    const std::vector<std::function<void()>> variants = {
        [] {},
        [&] { sql("UPDATE MapInfo SET CoordSys = 'EPSG:4326'"); },
        [&] { sql("ALTER TABLE MapInfo DROP COLUMN CoordSys"); },
    };
    for (std::size_t i = 0; i < variants.size(); ++i) {
        variants[i]();
        const ToolRun run = tvproject({"check", project()});
        EXPECT_EQ(run.exitCode, 0) << i << "\n" << run.out;
        EXPECT_NE(run.out.find("0 faults"), std::string::npos) << i << "\n" << run.out;
    }
}

// The findings are run through the check command, which must exit 1 and print a line holding the
// file, the row and the message together.
TEST_F(ProjectCheck, EachFaultIsNamedWithItsFileAndRow) {
    // Row labels as check prints them: table, key column, key value, then the layer name in
    // brackets.
    const std::string sites = "LayerInfo LayerId 2 (Sites)";
    const std::string relief = "LayerInfo LayerId 1 (Relief)";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::string file;  // the file the finding names
        std::string row;
        const char* message;
    };
    // Each case pairs one damage with the file, row and message fragment its finding must name; an
    // empty row, as for the missing database, matches any line.
    const Case cases[] = {
        {"missing shx", [&] { fs::remove(data("source/sites.shx")); },
         data("source/sites.shx").string(), sites, "has no .shx"},
        {"missing dbf", [&] { fs::remove(data("source/sites.dbf")); },
         data("source/sites.dbf").string(), sites, "has no .dbf"},
        {"missing prj", [&] { fs::remove(data("source/sites.prj")); },
         data("source/sites.prj").string(), sites, "coordinate system is unknown"},
        {"missing shp", [&] { fs::remove(data("source/sites.shp")); },
         data("source/sites.shp").string(), sites, "the shapefile is missing"},
        {"truncated shp",
         [&] {
             // Cutting 20 bytes off the end leaves the last record short of the length the headers
             // promise.
             fs::resize_file(data("source/sites.shp"),
                             fs::file_size(data("source/sites.shp")) - 20);
         },
         data("source/sites.shp").string(), sites, "records are missing"},
        {"index points past the end",
         [&] {
             // Appends one more 8-byte entry to the index, so the index lists a record that lies
             // beyond the end of the .shp.
             std::string shx = readBytes(data("source/sites.shx"));
             writeBytes(data("source/sites.shx"),
                        shx + std::string("\x00\x01\x00\x00\x00\x00\x00\x0a", 8));
         },
         data("source/sites.shp").string(), sites, "record 6 ends at byte"},
        {"missing folder", [&] { fs::remove_all(data("source")); }, data("source").string(), relief,
         "the layer folder does not exist"},
        {"render field missing",
         [&] {
             set({"ClassBreakRendered=yes", "RenderFieldName=NOPE", "NumBreaks=4"});
         },
         data("source/sites.dbf").string(), sites, "RenderFieldName NOPE is not a field"},
        {"class breaks on text",
         [&] {
             set({"ClassBreakRendered=yes", "RenderFieldName=KIND", "NumBreaks=4"});
         },
         data("source/sites.dbf").string(), sites, "class breaks need a numeric field; KIND"},
        {"look-up table missing",
         [&] {
             set({"ValueMapRendered=yes", "RenderFieldName=KIND", "ValueMapLut=Gone",
                  "SymbolSize=4", "SymbolStyle=0"});
         },
         "project.db", sites, "the look-up table Gone is missing"},
        {"look-up table too long",
         [&] {
             // The columns follow the layout add-layer gives a value map's look-up table: a
             // colour, the field's values and a style.
             sql("CREATE TABLE Long (color INTEGER, KIND TEXT, Style INTEGER)");
             // The recursive CTE counts i from 1 to 202, giving rows 'k1' to 'k202', one more than
             // the 201 the expected message says load.
             sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 202) "
                 "INSERT INTO Long SELECT 0, 'k' || i, 0 FROM n");
             set({"ValueMapRendered=yes", "RenderFieldName=KIND", "ValueMapLut=Long",
                  "SymbolSize=4", "SymbolStyle=0"});
         },
         "project.db", sites, "has 202 rows; at most 201 load"},
        {"value map without size",
         [&] {
             set({"ValueMapRendered=yes", "RenderFieldName=KIND", "SymbolSize="});
         },
         "project.db", sites, "a value map needs SymbolSize and SymbolStyle"},
        {"identifier repeats", [&] { set({"IdField=KIND"}); }, data("source/sites.dbf").string(),
         sites, "IdField KIND is not unique: 2 records repeat a value"},
        {"label field missing", [&] { set({"LabelField=TITLE"}); },
         data("source/sites.dbf").string(), sites, "LabelField TITLE is not a field"},
        {"shapefile name in upper case", [&] { set({"ShapeFile=sites.SHP"}); }, "project.db", sites,
         "does not end in shp"},
        {"image without world file",
         [&] {
             // A 4x4 grey PNG with no world file beside it; Relief's row is pointed at it, so the
             // image exists but cannot be placed.
             QImage image(4, 4, QImage::Format_RGB32);
             image.fill(Qt::gray);
             image.save(QString::fromStdString(data("source/plain.png").string()));
             sql("UPDATE LayerInfo SET ShapeFile = 'plain.png' WHERE LayerName = 'Relief'");
         },
         data("source/plain.png").string(), relief, "has no world file"},
        {"image missing", [&] { fs::remove(data("source/relief.tif")); },
         data("source/relief.tif").string(), relief, "the image is missing"},
        {"description page missing", [&] { set({"Html=pages\\sites.html"}); },
         data("pages/sites.html").string(), sites, "the description page is missing"},
        {"DataPath without backslash",
         [&] {
             // DataPath lacks its trailing backslash; the finding names the .qop file and the
             // [Project] DataPath key.
             writeBytes(dir_ / "proj/tractview.qop",
                        "[Project]\nLocal=Yes\nDefaultDb=project.db\nDataPath=data\n");
         },
         "tractview.qop", "[Project] DataPath", "does not end with a backslash"},
        {"DataPath that does not resolve",
         [&] {
             // The backslash is there but the folder is not, so the finding names the folder
             // "elsewhere" rather than the .qop file.
             writeBytes(dir_ / "proj/tractview.qop",
                        "[Project]\nLocal=Yes\nDefaultDb=project.db\nDataPath=elsewhere\\\n");
         },
         "elsewhere", "[Project] DataPath", "the data folder does not exist"},
        {"data on a disc",
         [&] {
             // The Local line is left out altogether, which check reports as not Yes.
             writeBytes(dir_ / "proj/tractview.qop",
                        "[Project]\nDefaultDb=project.db\nDataPath=data\\\n");
         },
         "tractview.qop", "[Project] Local", "is not Yes"},
        {"database missing", [&] { fs::remove(dir_ / "proj/project.db"); }, "project.db", "",
         "the project database named by DefaultDb is missing"},
        {"no map 1",
         [&] {
             // Renumbering the only map to 2 leaves the project with no MapId 1.
             ASSERT_EQ(tvproject({"set", project(), "--map", "M", "MapId=2"}).exitCode, 0);
         },
         "project.db", "MapInfo", "no map 1"},
        {"default view elsewhere", [&] { sql("UPDATE MapInfo SET DefaultViewId = 99"); },
         "project.db", "MapInfo MapId 1 (M)", "DefaultViewId 99 is not a view of this map"},
        {"map system PROJ cannot read",
         [&] { sql("UPDATE MapInfo SET CoordSys = 'Mercator, more or less'"); }, "project.db",
         "MapInfo MapId 1 (M)", "CoordSys 'Mercator, more or less' names no coordinate system"},
        {"view without layers", [&] { sql("DELETE FROM ViewLayer"); }, "project.db",
         "ViewInfo ViewId 1 (All layers)", "the view lists no layers"},
        {"layer that is gone", [&] { sql("INSERT INTO ViewLayer VALUES (1, 77, 1)"); },
         "project.db", "ViewLayer ViewId 1 LayerId 77",
         "names a view or layer that does not exist"},
    };
    // Both proj and source are removed before SetUp runs again, so no damage carries over into the
    // next case.
    for (const auto& c : cases) {
        // A fresh project each time.
        fs::remove_all(dir_ / "proj");
        fs::remove_all(dir_ / "source");
        SetUp();
        c.damage();
        const ToolRun run = tvproject({"check", project()});
        EXPECT_EQ(run.exitCode, 1) << c.name << "\n" << run.out;
        // A line counts only when it holds all three parts and is not a warning, so each damage
        // must be reported as a fault, matching exit code 1.
        bool named = false;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            named = named || (line.find(c.file) != std::string::npos &&
                              line.find(c.row) != std::string::npos &&
                              line.find(c.message) != std::string::npos &&
                              line.find("warning") == std::string::npos);
        }
        EXPECT_TRUE(named) << c.name << ": wanted " << c.file << ": " << c.row << ": " << c.message
                           << "\n"
                           << run.out;
    }
}

}  // namespace
