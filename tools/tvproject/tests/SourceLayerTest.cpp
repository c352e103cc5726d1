// Drawing tables and server layers: added with a drawing chosen from their data and
// checked as the viewer reads them, through the registered plug-ins.
#include <gtest/gtest.h>

#include <QString>

#include "tools/tvproject/tests/ProjectTestSupport.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace tvproject_test;
using tractview::test_support::TempFolder;
using tractview::test_support::writeBytes;

// Three lines on the drawing layers Roads (two) and Rivers (one).
std::string smallDrawing() {
    // Writes DXF group-code/value pairs: code 0 opens a section or entity, 5 is the handle, 8 the
    // layer, 10/20/30 the start point and 11/21/31 the end point.
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    const char* lines[][2] = {{"A1", "Roads"}, {"A2", "Roads"}, {"A3", "Rivers"}};
    int at = 0;
    for (const auto& [handle, layer] : lines) {
        // Each line is vertical: x = 0, 100 and 200 in turn, from y 0 to y 100.
        const std::string x = std::to_string(at++ * 100);
        text += "0\nLINE\n5\n" + std::string(handle) + "\n8\n" + layer + "\n10\n" + x +
                "\n20\n0\n30\n0\n11\n" + x + "\n21\n100\n31\n0\n";
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

// Each test starts from two plug-ins loaded, plan.dxf written under source, and a project proj
// holding one map named M.
class SourceLayers : public ::testing::Test {
  protected:
    void SetUp() override {
        // ASSERT inside SetUp ends the test when a plug-in cannot be added, and shows the
        // registry's error text.
        ASSERT_TRUE(plugins_.add("libdraftsrc.so")) << plugins_.error().toStdString();
        ASSERT_TRUE(plugins_.add("libkovasrc80.so")) << plugins_.error().toStdString();
        fs::create_directories(dir_ / "source");
        writeBytes(dir_ / "source/plan.dxf", smallDrawing());
        ASSERT_EQ(tvproject({"new", project()}).exitCode, 0);
        ASSERT_EQ(tvproject({"add-map", project(), "--name", "M"}).exitCode, 0);
    }
    std::string project() const { return dir_.str("proj"); }
    ToolRun check() const { return tvproject({"check", project()}); }

    mapcomponent::test::PluginRegistry plugins_;
    TempFolder dir_{"tvproject"};
};

TEST_F(SourceLayers, ADrawingTableIsAddedDrawnByItsLayersAndChecked) {
    const ToolRun added = tvproject(
        {"add-layer", project(), "--map", "M", dir_.str("source/plan.dxf"), "--field", "Layer"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The reply names the drawing kind and the folder-relative path with a backslash, and reports
    // 2 values for the two drawing layers, Roads and Rivers.
    EXPECT_NE(added.out.find("[CADLine]source\\plan.dxf: value map of Layer (2 values"),
              std::string::npos)
        << added.out;
    // add-layer copies the drawing into the project's data folder, keeping the source/ subpath.
    EXPECT_TRUE(fs::exists(dir_ / "proj/data/source/plan.dxf"));
    EXPECT_EQ(queryText(project(), "SELECT group_concat(Layer, ',') FROM planColors"),
              "Roads,Rivers");
    // Handle, which differs for each entity, is chosen as the id field rather than Layer.
    EXPECT_EQ(queryText(project(), "SELECT IdField FROM LayerInfo"), "Handle");

    // A second layer from the same drawing; ShapePath records the feature kind and the folder,
    // here [CADArea]source.
    const ToolRun areas =
        tvproject({"add-layer", project(), "--map", "M", dir_.str("source/plan.dxf"), "--features",
                   "areas", "--name", "Plan areas"});
    EXPECT_EQ(areas.exitCode, 0) << areas.err;
    EXPECT_EQ(
        queryText(project(), "SELECT ShapePath FROM LayerInfo WHERE LayerName = 'Plan areas'"),
        "[CADArea]source");
    const ToolRun healthy = check();
    EXPECT_EQ(healthy.exitCode, 0) << healthy.out;

    // curves is not an accepted feature kind, and the error quotes the option back.
    const ToolRun wrongKind =
        tvproject({"add-layer", project(), "--map", "M", dir_.str("source/plan.dxf"), "--features",
                   "curves", "--name", "Curves"});
    EXPECT_NE(wrongKind.exitCode, 0);
    EXPECT_NE(wrongKind.err.find("--features curves"), std::string::npos) << wrongKind.err;

    // Each case writes one bad LayerInfo value with set, expects check to fail naming layer 1 and
    // the message, then writes back the value add-layer chose so the next case starts healthy.
    struct Case {
        const char* damage;
        const char* repair;  // what add-layer wrote
        const char* message;
    };
    // Three lines on two layers make Layer repeat once (Roads twice), hence "1 records repeat a
    // value".
    const Case cases[] = {
        {"IdField=Layer", "IdField=Handle",
         "IdField Layer is not unique: 1 records repeat a value"},
        {"LabelField=Title", "LabelField=Handle", "LabelField Title is not a field"},
        {"RenderFieldName=Nope", "RenderFieldName=Layer", "RenderFieldName Nope is not a field"},
        {"ShapeFile=gone.dxf", "ShapeFile=plan.dxf", "the drawing is missing"},
        {"ShapePath=[CADLine]nowhere", "ShapePath=[CADLine]source",
         "the drawing folder does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        ASSERT_EQ(tvproject({"set", project(), "--layer", "plan", c.damage}).exitCode, 0);
        const ToolRun run = check();
        EXPECT_NE(run.exitCode, 0);
        // check names the faulty row by its LayerId and its layer name.
        EXPECT_NE(run.out.find("LayerInfo LayerId 1 (plan)"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
        // ASSERT here because a repair that failed would leave every later case starting damaged.
        ASSERT_EQ(tvproject({"set", project(), "--layer", "plan", c.repair}).exitCode, 0);
        EXPECT_EQ(check().exitCode, 0);
    }
}

TEST_F(SourceLayers, AServerLayerIsNamedWithoutPasswordAndCheckedOnTheServer) {
    mapcomponent::test::ThrowAwayServer server;
    // The test is skipped, not failed, when no PostgreSQL server can start.
    if (!server.start()) {
        GTEST_SKIP() << "no throw-away PostgreSQL server could start here";
    }
    writePoints(dir_ / "source/sites.shp", samplePoints());
    ASSERT_TRUE(server.load(QString::fromStdString(dir_.str("source/sites.shp")), "sites"));
    // section(':', 1) keeps everything after the first colon of the data source name, which is
    // passed to --server as the connection.
    const std::string connection = server.dataSourceName().section(':', 1).toStdString();

    // The same connection with a password appended must be refused before anything is stored.
    const ToolRun withPassword = tvproject({"add-layer", project(), "--map", "M", "--server",
                                            connection + " password=x", "sites.geom.Points"});
    EXPECT_NE(withPassword.exitCode, 0);
    EXPECT_NE(withPassword.err.find("never stores a password"), std::string::npos)
        << withPassword.err;

    const ToolRun added = tvproject({"add-layer", project(), "--map", "M", "--server", connection,
                                     "sites.geom.Points", "--field", "kind"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // samplePoints has three kinds, so the value map of kind has 3 values.
    EXPECT_NE(added.out.find("value map of kind (3 values"), std::string::npos) << added.out;
    // ShapePath holds the server's data source name exactly as the server reports it.
    EXPECT_EQ(queryText(project(), "SELECT ShapePath FROM LayerInfo WHERE LayerName = 'sites'"),
              server.dataSourceName().toStdString());
    const ToolRun healthy = check();
    EXPECT_EQ(healthy.exitCode, 0) << healthy.out;

    // With the server stopped, check must fail and name the layer, the data source and "cannot
    // connect".
    server.stop();
    const ToolRun stopped = check();
    EXPECT_NE(stopped.exitCode, 0);
    EXPECT_NE(stopped.out.find("LayerInfo LayerId 1 (sites): " +
                               server.dataSourceName().toStdString() + ": cannot connect"),
              std::string::npos)
        << stopped.out;
}

}  // namespace
