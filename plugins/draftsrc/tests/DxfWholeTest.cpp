// Drawings read whole: the kinds only that reading takes, made from small
// DXF files, and the option that turns it on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "plugins/draftsrc/source/CadDataSource.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"
#include "plugins/draftsrc/source/CadReadOption.h"
#include "plugins/draftsrc/tests/CadTableFeatures.h"
#include "plugins/draftsrc/tests/DxfFixture.h"
#include "plugins/framework/DataSourceOptions.h"

namespace draftsrc {
namespace {

using test::AsciiDxf;
using test::Groups;
using test::TemporaryFolder;

// A drawing with one block of each kind used below and the given entities.
std::string Drawing(std::string_view entities) {
    std::string text = R"(0 SECTION
2 BLOCKS
0 BLOCK
2 *D1
70 1
10 0
20 0
30 0
0 LINE
8 0
10 0
20 0
11 10
21 0
0 TEXT
8 0
10 4
20 1
40 1
1 12
0 ENDBLK
0 BLOCK
2 *U2
70 1
10 0
20 0
30 0
0 CIRCLE
8 0
10 50
20 50
40 5
0 ENDBLK
0 ENDSEC
0 SECTION
2 ENTITIES
)";
    text += entities;
    text += "0 ENDSEC\n0 EOF\n";
    return AsciiDxf(Groups(text));
}

using Feature = test::TableFeature;

// The features of one kind by handle, read whole or not.
std::map<std::string, Feature> Read(const std::string& path, int32_t kind, bool whole) {
    std::map<std::string, Feature> result;
    for (Feature& feature : test::ReadTableFeatures(path, kind, whole)) {
        result[feature.handle] = std::move(feature);
    }
    return result;
}

void ExpectBounds(const ERectangle& actual, double minX, double minY, double maxX, double maxY,
                  double tolerance = 1e-9) {
    EXPECT_NEAR(actual.minX, minX, tolerance);
    EXPECT_NEAR(actual.minY, minY, tolerance);
    EXPECT_NEAR(actual.maxX, maxX, tolerance);
    EXPECT_NEAR(actual.maxY, maxY, tolerance);
}

// Each entity: its groups, the table it lands in, the Entity value, the
// bounds of its shape, the number of parts and the Text value.
struct WholeCase {
    const char* name;
    const char* groups;
    int32_t kind;
    const char* entity;
    double minX, minY, maxX, maxY;
    long parts;
    const char* text;
    std::size_t withoutOption = 0;  // features of the default reading
};

const WholeCase kWholeCases[] = {
    {"AnonymousInsert", "0 INSERT\n5 A1\n8 0\n2 *U2\n10 100\n20 0\n", kCadLines, "Insert", 145, 45,
     155, 55, 1, "*U2"},
    {"DimensionPlacesItsBlock", "0 DIMENSION\n5 A2\n8 0\n2 *D1\n10 0\n20 0\n", kCadLines,
     "Dimension", 0, 0, 10, 0, 1, "*D1"},
    {"DimensionTextFromItsBlock", "0 DIMENSION\n5 A2\n8 0\n2 *D1\n", kCadTexts, "Dimension", 4, 1,
     5.5, 1, 1, "*D1"},
    // Degree 1: the poles joined.
    {"LinearSpline",
     "0 SPLINE\n5 A4\n8 0\n70 8\n71 1\n72 4\n73 2\n40 0\n40 0\n40 1\n40 1\n"
     "10 0\n20 0\n30 0\n10 4\n20 3\n30 0\n",
     kCadLines, "Spline", 0, 0, 4, 3, 1, ""},
    // Knots that cannot serve (decreasing) are replaced by clamped uniform
    // ones: the curve still runs from the first pole to the last.
    {"SplineWithBrokenKnots",
     "0 SPLINE\n5 A5\n8 0\n71 2\n40 5\n40 1\n40 -7\n10 0\n20 0\n10 1\n20 1\n10 2\n20 1\n",
     kCadLines, "Spline", 0, 0, 2, 1, 1, ""},
    {"SplineOfFitPointsOnly", "0 SPLINE\n5 A6\n8 0\n71 3\n11 0\n21 0\n11 3\n21 1\n11 6\n21 0\n",
     kCadLines, "Spline", 0, 0, 6, 1, 1, ""},
    {"HatchPolylinePath",
     "0 HATCH\n5 A7\n8 0\n10 0\n20 0\n30 0\n2 ANSI31\n70 0\n71 0\n91 1\n"
     "92 3\n72 0\n73 1\n93 4\n10 0\n20 0\n10 2\n20 0\n10 2\n20 2\n10 0\n20 2\n97 0\n"
     "75 1\n76 1\n52 0\n41 1\n77 0\n78 0\n98 1\n10 1\n20 1\n",
     kCadAreas, "Hatch", 0, 0, 2, 2, 1, "ANSI31"},
    // A square with a half-circle bulge on top, and a second path.
    {"HatchBulgeAndSecondPath",
     "0 HATCH\n5 A8\n8 0\n2 SOLID\n70 1\n91 2\n"
     "92 2\n72 1\n73 1\n93 3\n10 2\n20 0\n10 2\n20 2\n42 1\n10 0\n20 2\n"
     "92 2\n72 0\n73 1\n93 3\n10 10\n20 10\n10 11\n20 10\n10 11\n20 11\n75 1\n",
     kCadAreas, "Hatch", 0, 0, 11, 11, 2, "SOLID"},
    // Edges: two lines, then a counter-clockwise half circle closing them.
    {"HatchEdgePath",
     "0 HATCH\n5 A9\n8 0\n2 SOLID\n70 1\n91 1\n92 1\n93 3\n"
     "72 1\n10 -1\n20 0\n11 -1\n21 -2\n"
     "72 1\n10 -1\n20 -2\n11 1\n21 -2\n"
     "72 2\n10 0\n20 0\n40 1\n50 0\n51 180\n73 1\n97 0\n75 1\n",
     kCadAreas, "Hatch", -1, -2, 1, 1, 1, "SOLID"},
    // Stored clockwise, the arc keeps its mirror image's angles: it runs
    // clockwise from 180 to 0 degrees, over the top, where read as
    // counter-clockwise it would pass below.
    {"HatchClockwiseArcEdge",
     "0 HATCH\n5 AA\n8 0\n2 SOLID\n91 1\n92 1\n93 2\n"
     "72 2\n10 0\n20 0\n40 1\n50 180\n51 0\n73 0\n"
     "72 1\n10 1\n20 0\n11 -1\n21 0\n75 1\n",
     kCadAreas, "Hatch", -1, 0, 1, 1, 1, "SOLID"},
    {"HatchEllipseEdge",
     "0 HATCH\n5 AB\n8 0\n2 SOLID\n91 1\n92 1\n93 1\n"
     "72 3\n10 0\n20 0\n11 4\n21 0\n40 0.5\n50 0\n51 360\n73 1\n75 1\n",
     kCadAreas, "Hatch", -4, -2, 4, 2, 1, "SOLID"},
    // Vertices, and an arrow head of the overriding size 2 at the first.
    {"LeaderWithArrowHead",
     "0 LEADER\n5 AC\n8 0\n71 1\n76 2\n10 0\n20 0\n30 0\n10 10\n20 0\n30 0\n"
     "1001 ACAD\n1000 DSTYLE\n1002 {\n1070 41\n1040 3\n1002 }\n",
     kCadLines, "Leader", 0, -0.5, 10, 0.5, 2, ""},
    {"LeaderWithoutArrowHead", "0 LEADER\n5 AD\n8 0\n71 0\n10 0\n20 0\n10 0\n20 5\n", kCadLines,
     "Leader", 0, 0, 0, 5, 1, ""},
    // Two elements half a unit either side of the vertices.
    {"MultilineElements",
     "0 MLINE\n5 AE\n8 0\n2 STANDARD\n40 1\n70 0\n71 1\n72 2\n73 2\n10 0\n20 0\n30 0\n"
     "11 0\n21 0\n31 0\n12 1\n22 0\n32 0\n13 0\n23 1\n33 0\n74 2\n41 0.5\n41 0\n75 0\n"
     "74 2\n41 -0.5\n41 0\n75 0\n"
     "11 8\n21 0\n31 0\n12 1\n22 0\n32 0\n13 0\n23 1\n33 0\n74 2\n41 0.5\n41 0\n75 0\n"
     "74 2\n41 -0.5\n41 0\n75 0\n",
     kCadLines, "MultiLine", 0, -0.5, 8, 0.5, 2, "", 1},
    {"MultiLeaderLines",
     "0 MULTILEADER\n5 AF\n8 0\n300 CONTEXT_DATA{\n40 1\n41 2\n140 0\n304 Note\n12 20\n22 5\n"
     "32 0\n302 LEADER{\n290 1\n291 1\n10 10\n20 5\n30 0\n11 1\n21 0\n31 0\n40 2\n"
     "304 LEADER_LINE{\n10 0\n20 0\n30 0\n305 }\n303 }\n301 }\n",
     kCadLines, "MultiLeader", 0, 0, 12, 5, 1, ""},
    {"MultiLeaderText",
     "0 MULTILEADER\n5 AF\n8 0\n300 CONTEXT_DATA{\n41 2\n304 Note\n12 20\n22 5\n171 7\n301 }\n",
     kCadTexts, "MultiLeader", 20, 5, 26, 5, 1, "Note"},
};

class DxfWholeCases : public testing::TestWithParam<WholeCase> {};

TEST_P(DxfWholeCases, ReadWholeOnlyWithTheOption) {
    const WholeCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path = folder.Write("whole.dxf", Drawing(c.groups));
    const auto whole = Read(path, c.kind, true);
    ASSERT_EQ(whole.size(), 1u);
    const Feature& feature = whole.begin()->second;
    EXPECT_EQ(feature.entity, c.entity);
    EXPECT_EQ(feature.text, c.text);
    EXPECT_EQ(feature.parts, c.parts);
    if (c.parts > 0) {
        ExpectBounds(feature.bounds, c.minX, c.minY, c.maxX, c.maxY, 1e-6);
    }
    if (c.kind == kCadAreas && c.parts == 1) {  // rings are closed
        const std::vector<EVertex>& p = feature.points;
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.front().x, p.back().x);
        EXPECT_EQ(p.front().y, p.back().y);
    }
    EXPECT_EQ(Read(path, c.kind, false).size(), c.withoutOption) << "read without the option";
}

INSTANTIATE_TEST_SUITE_P(DxfWhole, DxfWholeCases, testing::ValuesIn(kWholeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The arrow head is a closed triangle of the arrow size, its tip on the
// leader's first vertex.
TEST(DxfWhole, LeaderArrowHeadIsAClosedTriangle) {
    TemporaryFolder folder;
    const std::string path = folder.Write(
        "leader.dxf", Drawing("0 LEADER\n5 B1\n8 0\n71 1\n10 0\n20 0\n10 10\n20 0\n"
                              "1001 ACAD\n1000 DSTYLE\n1070 41\n1040 3\n1070 40\n1040 2\n"));
    const auto features = Read(path, kCadLines, true);
    ASSERT_EQ(features.size(), 1u);
    const std::vector<EVertex>& p = features.begin()->second.points;
    ASSERT_EQ(p.size(), 6u);  // the line, then the triangle closed on its tip
    EXPECT_EQ(p[2].x, 0);
    EXPECT_EQ(p[2].y, 0);
    EXPECT_NEAR(p[3].x, 6, 1e-12);  // size 3 scaled by 2
    EXPECT_NEAR(p[3].y, 1, 1e-12);
    EXPECT_NEAR(p[4].y, -1, 1e-12);
    EXPECT_EQ(p[5].x, 0);
}

// A spline evaluated from its knots and weights: a rational quadratic
// quarter circle stays on the circle.
TEST(DxfWhole, RationalSplineFollowsItsCircle) {
    TemporaryFolder folder;
    const std::string path = folder.Write(
        "arc.dxf", Drawing("0 SPLINE\n5 B2\n8 0\n70 4\n71 2\n40 0\n40 0\n40 0\n40 1\n40 1\n40 1\n"
                           "41 1\n41 0.7071067811865476\n41 1\n"
                           "10 10\n20 0\n10 10\n20 10\n10 0\n20 10\n"));
    const auto features = Read(path, kCadLines, true);
    ASSERT_EQ(features.size(), 1u);
    const std::vector<EVertex>& p = features.begin()->second.points;
    ASSERT_GT(p.size(), 20u);
    for (const EVertex& v : p) {
        EXPECT_NEAR(std::hypot(v.x, v.y), 10, 1e-9);
    }
    EXPECT_NEAR(p.front().x, 10, 1e-12);
    EXPECT_NEAR(p.back().y, 10, 1e-12);
}

// Anonymous blocks count at the top level only when read whole; nested
// inserts of them counted before.
TEST(DxfWhole, AnonymousInsertsAtTopLevelOnlyWhenWhole) {
    TemporaryFolder folder;
    const std::string path =
        folder.Write("anon.dxf", Drawing("0 INSERT\n5 C1\n8 0\n2 *U2\n10 0\n20 0\n"
                                         "0 LINE\n5 C2\n8 0\n10 0\n20 0\n11 1\n21 1\n"));
    EXPECT_EQ(Read(path, kCadLines, false).size(), 1u);
    EXPECT_EQ(Read(path, kCadLines, true).size(), 2u);
}

// A dimension whose block is missing is drawn from its definition points,
// rather than falling back to the first block as an insert would; points
// that all coincide draw no line.
TEST(DxfWhole, DimensionWithoutItsBlockIsDrawnFromItsPoints) {
    TemporaryFolder folder;
    const std::string path = folder.Write(
        "dim.dxf", Drawing("0 DIMENSION\n5 C3\n8 0\n2 *D9\n"
                           "0 DIMENSION\n5 C4\n8 0\n2 *D1\n"
                           "0 DIMENSION\n5 C5\n8 0\n2 *D9\n10 0\n20 1\n13 0\n23 0\n14 2\n24 0\n"));
    const auto features = Read(path, kCadLines, true);
    ASSERT_EQ(features.size(), 2u);
    EXPECT_EQ(features.count("C4"), 1u);
    ASSERT_EQ(features.count("C5"), 1u);
    EXPECT_EQ(features.at("C5").bounds.maxX, 2);
}

// Hostile counts and values: nothing hangs, nothing runs away in memory.
TEST(DxfWhole, HostileValuesStayBounded) {
    std::string entities;
    entities += "0 SPLINE\n5 D1\n8 0\n71 32000\n72 -5\n73 2000000000\n";
    for (int i = 0; i < 50; ++i) {
        entities +=
            "10 " + std::to_string(i) + "\n20 " + std::to_string(i % 7) + "\n40 nan\n41 -1\n";
    }
    entities +=
        "0 SPLINE\n5 D2\n8 0\n71 3\n40 1e308\n40 -1e308\n40 0\n10 1e308\n20 1e308\n"
        "10 -1e308\n20 0\n10 0\n20 0\n10 1\n20 1\n";
    entities += "0 HATCH\n5 D3\n8 0\n91 2000000000\n92 1\n93 2000000000\n";
    for (int i = 0; i < 2000; ++i) {
        entities += "72 2\n10 0\n20 0\n40 1e300\n50 0\n51 359\n73 1\n";
    }
    entities += "72 4\n94 99\n95 -1\n96 7\n10 0\n20 0\n75 1\n";
    entities += "0 MLINE\n5 D4\n8 0\n72 30000\n73 30000\n11 0\n21 0\n74 9\n41 1\n";
    // Dimensions of every type drawn from points that are not numbers or huge.
    for (int type = 0; type < 8; ++type) {
        entities += "0 DIMENSION\n5 E" + std::to_string(type) + "\n8 0\n70 " +
                    std::to_string(type) +
                    "\n1 <><>\n10 nan\n20 1e308\n11 -1e308\n21 inf\n13 1e308\n23 1e308\n"
                    "14 -1e308\n24 0\n15 0\n25 nan\n16 1\n26 1e300\n42 1e308\n50 1e300\n";
    }
    TemporaryFolder folder;
    const std::string path = folder.Write("hostile.dxf", Drawing(entities));
    for (int32_t kind : {kCadPoints, kCadLines, kCadAreas, kCadTexts}) {
        const auto features = Read(path, kind, true);
        for (const auto& [handle, feature] : features) {
            EXPECT_LE(feature.points.size(), std::size_t{1} << 22) << handle;
        }
    }
}

// The option: the environment decides when set, else the registry value.
TEST(DxfWhole, OptionComesFromTheRegistryOrTheEnvironment) {
    TemporaryFolder folder;
    const std::string previous =
        std::getenv("TRACTVIEW_REGISTRY_DIR") ? std::getenv("TRACTVIEW_REGISTRY_DIR") : "";
    setenv("TRACTVIEW_REGISTRY_DIR", (folder.path() / "registry").c_str(), 1);
    unsetenv(kReadWholeEnvironment);
    const std::string database = "[CADLine]" + folder.path().string();
    EXPECT_FALSE(CadDataSource(database).ReadsWhole()) << "off by default";
    ASSERT_TRUE(WriteDataSourceOption(kCadTypeName, kReadWholeValue, "1"));
    EXPECT_TRUE(CadDataSource(database).ReadsWhole());
    setenv(kReadWholeEnvironment, "0", 1);
    EXPECT_FALSE(CadDataSource(database).ReadsWhole()) << "the environment decides";
    ASSERT_TRUE(WriteDataSourceOption(kCadTypeName, kReadWholeValue, "0"));
    setenv(kReadWholeEnvironment, "1", 1);
    EXPECT_TRUE(CadDataSource(database).ReadsWhole());
    unsetenv(kReadWholeEnvironment);
    EXPECT_FALSE(CadDataSource(database).ReadsWhole());
    if (previous.empty()) {
        unsetenv("TRACTVIEW_REGISTRY_DIR");
    } else {
        setenv("TRACTVIEW_REGISTRY_DIR", previous.c_str(), 1);
    }
}

}  // namespace
}  // namespace draftsrc
