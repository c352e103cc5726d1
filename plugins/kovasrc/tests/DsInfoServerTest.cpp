// The dsinfo tool run against the test server through this build of the
// plug-in, registered into a registry of the test's own: layer listing, one
// layer's description, and features dumped as GeoJSON, read back with OGR and
// compared with what the server holds.
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "platform/testsupport/TempFolder.h"
#include "plugins/kovasrc/tests/KovaFixture.h"

namespace kovasrc_test {
namespace {

std::string PointText(long id, double x, double y) {
    char text[80];
    std::snprintf(text, sizeof text, "%ld (%.17g %.17g)", id, x, y);
    return text;
}

struct Feature {
    std::string geometry;  // as well-known text
    std::map<std::string, std::string> properties;
};

// The features of a GeoJSON file by their id; empty when OGR cannot read it.
std::map<long, Feature> ReadGeoJson(const std::string& path) {
    std::map<long, Feature> features;
    GDALDatasetH dataset =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!dataset)
        return features;
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        Feature read;
        if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature)) {
            char* wkt = nullptr;
            OGR_G_ExportToWkt(geometry, &wkt);
            read.geometry = wkt;
            CPLFree(wkt);
        }
        for (int i = 0; i < OGR_F_GetFieldCount(feature); ++i) {
            if (OGR_F_IsFieldSetAndNotNull(feature, i))
                read.properties[OGR_Fld_GetNameRef(OGR_F_GetFieldDefnRef(feature, i))] =
                    OGR_F_GetFieldAsString(feature, i);
        }
        features[OGR_F_GetFID(feature)] = read;
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return features;
}

class KovaDsInfoTest : public KovaTest {
  protected:
    void SetUp() override {
        KovaTest::SetUp();
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(BinDir() + "/dsinfo"))
            GTEST_SKIP() << "dsinfo is not built in " << BinDir();
        GDALAllRegister();
        ASSERT_EQ(Run({"register", PluginLibrary()}), 0) << err;
    }

    // Runs dsinfo with the registry in the test's folder; keeps its output.
    int Run(const std::vector<std::string>& args) {
        return RunDsInfo(args, registry.str(), folder.str(), out, err);
    }

    // Runs a dump of `layer` as GeoJSON with more options; answers the features.
    std::map<long, Feature> Dump(const std::string& layer, const std::vector<std::string>& more) {
        std::vector<std::string> args = Connection("dump");
        args.insert(args.end(), {"--table", layer, "--format", "geojson"});
        args.insert(args.end(), more.begin(), more.end());
        EXPECT_EQ(Run(args), 0) << err;
        std::ofstream(folder.str("dump.geojson")) << out;
        return ReadGeoJson(folder.str("dump.geojson"));
    }

    // As the reader, who sees only the tables made with the test server, not
    // those other tests make and drop meanwhile.
    std::vector<std::string> Connection(const std::string& command) const {
        return {
            command,         "--type", kKovaTypeName, "--server", kKovaServerPrefix + SocketDir(),
            "--user",        "reader", "--password",  "secret",   "--database",
            DatabaseString()};
    }

    bool Says(const std::string& text) const { return out.find(text) != std::string::npos; }

    tractview::test_support::TempFolder folder{"kovasrc-dsinfo"};
    tractview::test_support::TempFolder registry{"kovasrc-registry"};
    std::string out, err;
};

TEST_F(KovaDsInfoTest, ListsTheLayersAndDescribesThem) {
    ASSERT_EQ(Run({"plugins"}), 0) << err;
    EXPECT_TRUE(Says(std::string("data source\t") + kKovaTypeName + "\t" + kKovaFileName + "\t"));
    EXPECT_TRUE(Says("\tloads\n")) << out;

    ASSERT_EQ(Run(Connection("info")), 0) << err;
    EXPECT_TRUE(Says("Workspace \"Default\"\n")) << out;
    for (const char* layer :
         {"owner.roads.shape.Lines", "mixed.shape.Points", "mixed.shape.Polygons",
          "wells.shape.MultiPoints", "labels.shape.Annotations", "grid.shape.Points"})
        EXPECT_TRUE(Says(std::string("  Table \"") + layer + "\": feature table")) << layer;
    EXPECT_FALSE(Says("mixed.shape.Lines"));
    EXPECT_FALSE(Says("cannot be opened")) << out;

    // One layer's block: its shape kind, extent, coordinate system and fields.
    const std::size_t start = out.find("  Table \"grid.shape.Points\"");
    ASSERT_NE(start, std::string::npos);
    const std::string grid = out.substr(start, out.find("  Table", start + 1) - start);
    EXPECT_NE(grid.find("    Shape type: 1 (point)\n"), std::string::npos) << grid;
    EXPECT_NE(grid.find("    Extent: 0 0 29.5 29.5\n"), std::string::npos) << grid;
    EXPECT_NE(grid.find("(geographic)\n"), std::string::npos) << grid;
    EXPECT_NE(grid.find("    Field \"FeatureId\": type 3"), std::string::npos) << grid;
    EXPECT_NE(grid.find("    Field \"shape\": type 11"), std::string::npos) << grid;
    EXPECT_FALSE(Says("Field \"photo\"")) << "blob columns are never fields";
}

TEST_F(KovaDsInfoTest, DumpsFeaturesAsTheServerHoldsThem) {
    std::map<long, Feature> roads = Dump("owner.roads.shape.Lines", {"--where", "label = 'Main'"});
    ASSERT_EQ(roads.size(), 1u) << out;
    EXPECT_EQ(roads[1].geometry, "LINESTRING (0 0,5 5)");
    EXPECT_EQ(roads[1].properties["label"], "Main");
    EXPECT_EQ(roads[1].properties["opened"], "20240131");
    EXPECT_EQ(roads[1].properties.count("photo"), 0u);

    // A view rectangle: the points in it, each where the server has it.
    std::map<long, Feature> inView = Dump("grid.shape.Points", {"--rect", "2,2,8,8"});
    std::vector<std::string> expected;
    for (const std::string& row : SqlColumn(
             "SELECT id || ' ' || ST_X(shape) || ' ' || ST_Y(shape) FROM grid"
             " WHERE ST_X(shape) BETWEEN 2 AND 8 AND ST_Y(shape) BETWEEN 2 AND 8 ORDER BY id")) {
        long id = 0;
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%ld %lf %lf", &id, &x, &y), 3);
        expected.push_back(PointText(id, x, y));
    }
    ASSERT_EQ(inView.size(), expected.size()) << out.substr(0, 400);
    std::vector<std::string> dumped;
    for (const auto& [id, feature] : inView) {
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(feature.geometry.c_str(), "POINT (%lf %lf)", &x, &y), 2);
        dumped.push_back(PointText(id, x, y));
    }
    EXPECT_EQ(dumped, expected);

    // Within a distance, limited: as many as asked, all of them near enough.
    std::map<long, Feature> near =
        Dump("grid.shape.Points", {"--near", "27.1,3.3", "--distance", "2.3", "--limit", "5"});
    EXPECT_EQ(near.size(), 5u) << out.substr(0, 400);
    for (const auto& [id, feature] : near) {
        double x = 0, y = 0;
        ASSERT_EQ(std::sscanf(feature.geometry.c_str(), "POINT (%lf %lf)", &x, &y), 2);
        EXPECT_LE(std::hypot(x - 27.1, y - 3.3), 2.3) << feature.geometry;
    }
}

TEST_F(KovaDsInfoTest, ReportsWhatTheServerRefuses) {
    std::vector<std::string> args = Connection("dump");
    args.insert(args.end(), {"--table", "no_such_table.shape.Points"});
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err.find("cannot open table \"no_such_table.shape.Points\""), std::string::npos)
        << err;
    EXPECT_NE(err.find("data source error"), std::string::npos) << err;

    args = Connection("info");
    args[8] = "wrong";  // the password
    EXPECT_EQ(Run(args), 2);
    EXPECT_NE(err.find("error " + std::to_string(KV_LOGIN_REFUSED) + " from the server"),
              std::string::npos)
        << err;
}

// Sets an environment variable (or removes it, for null) until it goes.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Without a password on the command line, the server's client library finds
// it in the environment or in the password file.
TEST_F(KovaDsInfoTest, PasswordComesFromTheEnvironmentOrThePasswordFile) {
    std::vector<std::string> args = Connection("info");
    const auto password = std::find(args.begin(), args.end(), "--password");
    ASSERT_NE(password, args.end());
    args.erase(password, password + 2);
    const std::string passwordFile = folder.str("pgpass");
    std::ofstream(passwordFile) << "*:*:*:reader:secret\n";
    std::filesystem::permissions(
        passwordFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const struct {
        const char* what;
        const char* environment;
        std::string file;
        bool connects;
    } cases[] = {
        {"neither", nullptr, folder.str("no-such-file"), false},
        {"environment", "secret", folder.str("no-such-file"), true},
        {"password file", nullptr, passwordFile, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment environment("PGPASSWORD", c.environment);
        ScopedEnvironment file("PGPASSFILE", c.file.c_str());
        EXPECT_EQ(Run(args) == 0, c.connects) << err;
        EXPECT_EQ(Says("Workspace \"Default\"\n"), c.connects) << out;
    }
}

}  // namespace
}  // namespace kovasrc_test
