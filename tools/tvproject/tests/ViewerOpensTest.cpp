// A project built from nothing with the tool opens and draws in the viewer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <functional>

#include "tools/tvproject/tests/ProjectTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace tvproject_test;
using tractview::test_support::TempFolder;

// The viewer binary under TRACTVIEW_BINARY_DIR, or ./bin/tractview relative to the working
// directory when the variable is unset.
fs::path viewer() {
    const char* binary = std::getenv("TRACTVIEW_BINARY_DIR");
    return fs::path(binary ? binary : ".") / "bin/tractview";
}

// Single-quotes an argument for the shell; each embedded quote becomes '\'' (close, escaped quote,
// reopen), e.g. it's becomes 'it'\''s'.
std::string quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs the viewer's export on a project folder; the exit status and what it said.
int exportMap(const fs::path& project, const fs::path& picture, const fs::path& log) {
    // Both standard output and standard error go to the log file, so the tests can search the
    // viewer's messages.
    const std::string command = quote(viewer().string()) + " --program-dir " +
                                quote(project.string()) + " --export " + quote(picture.string()) +
                                " --size 800x520 >" + quote(log.string()) + " 2>&1";
    const int status = std::system(command.c_str());
    // A viewer ended by a signal yields -1, which never equals 0, so checks for a successful
    // export fail.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels within a small distance of `color` (anti-aliased edges blend).
int pixelsNear(const QImage& image, QColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Sums the absolute RGB differences and counts the pixel when the sum is below 30;
            // e.g. (250, 130, 20) against (255, 127, 14) gives 5 + 3 + 6 = 14 and counts.
            if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) +
                    std::abs(p.blue() - color.blue()) <
                30) {
                ++count;
            }
        }
    }
    return count;
}

TEST(ViewerOpensBuiltProject, GisFilesDrawInTheViewer) {
    const fs::path gis = gisTestData();
    if (gis.empty()) {
        GTEST_SKIP() << "TRACTVIEW_TESTDATA has no gis folder";
    }
    if (!fs::exists(viewer())) {
        GTEST_SKIP() << "tractview is not built";
    }
    TempFolder dir("tvproject-view");
    // The third argument 1 overwrites any existing value; the tool runs here and the viewer
    // started through system inherits the environment, so both use a registry folder inside the
    // temporary folder.
    setenv("TRACTVIEW_REGISTRY_DIR", dir.str("registry").c_str(), 1);
    const std::string project = dir.str("project");
    // After the map is added by name, later steps address it as 1; check runs last, so the project
    // is proven sound before it is drawn.
    const std::vector<std::vector<std::string>> steps = {
        {"new", project},
        {"add-map", project, "--name", "Conterminous US"},
        {"add-layer", project, "--map", "Conterminous US",
         (gis / "conus/relief_conus.tif").string(), "--name", "Relief"},
        {"add-layer", project, "--map", "1", (gis / "conus/states_conus.shp").string(), "--name",
         "States"},
        {"add-layer", project, "--map", "1", (gis / "conus/rivers_conus.shp").string(), "--name",
         "Rivers", "--field", "KIND", "--SymbolSize", "2"},
        {"add-layer", project, "--map", "1", (gis / "conus/deposits_conus.shp").string(), "--name",
         "Deposits", "--SymbolSize", "4"},
        {"check", project},
    };
    // Stops at the first failing step and prints its command word with the tool's output.
    for (const auto& step : steps) {
        const ToolRun run = tvproject(step);
        ASSERT_EQ(run.exitCode, 0) << step[0] << "\n" << run.out << run.err;
    }

    const fs::path picture = dir / "map.png";
    // On failure the viewer's log is printed, since it holds the viewer's stdout and stderr.
    ASSERT_EQ(exportMap(project, picture, dir / "log"), 0)
        << tractview::test_support::readBytes(dir / "log");
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull());
    // Must match the --size 800x520 that exportMap passes.
    EXPECT_EQ(image.size(), QSize(800, 520));

    // The colours the tool chose: states outlined in the second colour of the palette,
    // rivers in the value map's first, deposits in the fourth.
    EXPECT_GT(pixelsNear(image, QColor(255, 127, 14)), 500) << "state outlines";
    // 500 pixels is the least each colour must cover.
    EXPECT_GT(pixelsNear(image, QColor(31, 119, 180)), 500) << "rivers";
    EXPECT_GT(pixelsNear(image, QColor(214, 39, 40)), 500) << "deposits";
    // The shaded relief fills the map: its middle (Kansas) is neither white nor black.
    const QColor middle = image.pixelColor(400, 260);
    // (400, 260) is the centre of the 800 x 520 picture.
    EXPECT_NE(middle, QColor(Qt::white));
    EXPECT_NE(middle, QColor(Qt::black));
    // Saved in the system temporary folder, outside TempFolder, so the picture remains after the
    // test ends.
    image.save(
        QString::fromStdString((fs::temp_directory_path() / "tvproject-acceptance.png").string()));
}

// Damage that used to draw part of a layer, or nothing, in silence now stops the
// export with a message that names the file.
TEST(ViewerOpensBuiltProject, DamagedLayerFilesFailTheExportNamingTheFile) {
    // Needs only the built viewer; the fixtures are written here, so no test data folder is
    // required.
    if (!fs::exists(viewer())) {
        GTEST_SKIP() << "tractview is not built";
    }
    TempFolder dir("tvproject-view");
    setenv("TRACTVIEW_REGISTRY_DIR", dir.str("registry").c_str(), 1);
    fs::create_directories(dir / "source");
    writePoints(dir / "source/sites.shp", samplePoints());
    writeGeoTiff(dir / "source/relief.tif");
    // Base path of the copied shapefile inside the project; the damage lambdas append .shp or
    // .dbf.
    const fs::path sites = dir / "project/data/source/sites";
    struct Case {
        const char* name;
        std::vector<std::string> layerOptions;
        std::function<void()> damage;
        std::string named;  // the file the message names
        const char* message;
    };
    // A .shp has a 100-byte header and a point record takes 28 bytes, so five points fill 240
    // bytes; cutting to 150 keeps the first record and part of the second.
    const Case cases[] = {
        {"truncated shp",
         {},
         [&] { fs::resize_file(sites.string() + ".shp", 150); },
         "sites.shp",
         "records are missing"},
        {"dbf missing under a value map",
         {"--field", "KIND"},
         [&] {
             // The .dbf is removed and ValueMapLut is emptied.
             fs::remove(sites.string() + ".dbf");
             tvproject({"set", dir.str("project"), "--layer", "sites", "ValueMapLut="});
         },
         "sites.dbf",
         "FileExists check failed"},
        {"class breaks on text",
         {"--field", "VAL"},
         [&] {
             // The layer was added with class breaks on the numeric VAL field; the render field is
             // then switched to the text field KIND.
             tvproject({"set", dir.str("project"), "--layer", "sites", "RenderFieldName=KIND"});
         },
         "sites.shp",
         "class breaks need a numeric field; KIND"},
        {"image without world file",
         {},
         [&] { writeGeoTiff(dir / "project/data/source/relief.tif", false); },
         "relief.tif",
         "Image has no world file"},
    };
    for (const auto& c : cases) {
        // Each case builds the project again from nothing, so damage from the previous case is
        // gone.
        fs::remove_all(dir / "project");
        std::vector<std::string> addSites = {"add-layer", dir.str("project"), "--map", "M",
                                             dir.str("source/sites.shp")};
        // The case's own options follow the source path, e.g. --field KIND.
        addSites.insert(addSites.end(), c.layerOptions.begin(), c.layerOptions.end());
        for (const auto& step : std::vector<std::vector<std::string>>{
                 {"new", dir.str("project")},
                 {"add-map", dir.str("project"), "--name", "M"},
                 {"add-layer", dir.str("project"), "--map", "M", dir.str("source/relief.tif")},
                 addSites}) {
            ASSERT_EQ(tvproject(step).exitCode, 0) << c.name << " " << step[0];
        }
        // The intact project must export first, so a failure afterwards can only come from the
        // damage.
        ASSERT_EQ(exportMap(dir / "project", dir / "map.png", dir / "log"), 0)
            << c.name << ": the whole project must draw\n"
            << tractview::test_support::readBytes(dir / "log");
        c.damage();
        EXPECT_NE(exportMap(dir / "project", dir / "map.png", dir / "log"), 0) << c.name;
        const std::string log = tractview::test_support::readBytes(dir / "log");
        // The log must name the damaged file as well as give the message.
        EXPECT_NE(log.find(c.named), std::string::npos) << c.name << "\n" << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
    }
}

}  // namespace
