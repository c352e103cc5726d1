// Drawings read whole drawn as a drawing program draws them: dimensions
// without a block of their own from their definition points with the sizes
// of their style, leaders with their style, arrays turned with their insert,
// bulges as finely as arcs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/tests/CadTableFeatures.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

using test::AsciiDxf;
using test::Groups;
using test::TemporaryFolder;

// The header's sizes (arrow 2, offset 0.5, past the line 1, text 1, two
// decimals), a style "BIG" that doubles them, a style "ABOVE" that puts
// texts above their line with a gap of 0.5 and arrows of 3, then the
// entities.
std::string Drawing(std::string_view entities) {
    std::string text = R"(0 SECTION
2 HEADER
9 $DIMASZ
40 2
9 $DIMEXO
40 0.5
9 $DIMEXE
40 1
9 $DIMTXT
40 1
9 $DIMDEC
70 2
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 DIMSTYLE
0 DIMSTYLE
2 BIG
40 2
0 DIMSTYLE
2 ABOVE
41 3
77 1
147 0.5
0 ENDTAB
0 ENDSEC
0 SECTION
2 ENTITIES
)";
    text += entities;
    text += "0 ENDSEC\n0 EOF\n";
    return AsciiDxf(Groups(text));
}

const double kRoot18 = std::sqrt(18.0);  // the radius of the angular cases' arcs

// One dimension: its groups after the handle, and the bounds of its lines
// (extension and dimension lines, arcs and arrow heads).
struct DimensionCase {
    const char* name;
    const char* groups;
    double minX, minY, maxX, maxY;
};

const DimensionCase kCases[] = {
    // Extension lines from 0.5 above their origins to 1 past the line at y 5.
    {"Rotated", "70 0\n10 0\n20 5\n13 0\n23 0\n14 10\n24 0\n50 0\n", 0, 0.5, 10, 6},
    // The style named doubles every size.
    {"RotatedOfAStyle", "70 0\n3 BIG\n10 0\n20 5\n13 0\n23 0\n14 10\n24 0\n", 0, 1, 10, 7},
    // Vertical: the rotation turns the dimension line.
    {"RotatedUpright", "70 0\n10 5\n20 0\n13 0\n23 0\n14 0\n24 10\n50 90\n", 0.5, 0, 6, 10},
    // Along 3-4-5 from (0,0) to (3,4), the line 5 to its left.
    {"Aligned", "70 1\n10 -4\n20 3\n13 0\n23 0\n14 3\n24 4\n", -4.8, 0.3, 2.6, 7.6},
    // From the centre to the curve: the arrow head lies inside.
    {"Radius", "70 4\n10 0\n20 0\n15 3\n25 4\n", 0, 0, 3, 4},
    // Across, an arrow head at each end a sixth of its length wide.
    {"Diameter", "70 3\n15 5\n25 0\n10 -5\n20 0\n", -5, -1.0 / 3, 5, 1.0 / 3},
    // Vertex at the origin, legs along x and y, the arc through (3,3);
    // extension lines from 0.5 past the origins to 1 past the arc.
    {"Angular3Point", "70 5\n15 0\n25 0\n13 4\n23 0\n14 0\n24 4\n10 3\n20 3\n", 0, 0, kRoot18 + 1,
     kRoot18 + 1},
    // Two lines crossing at the origin, the arc through (2,2) lies across
    // both lines' extent: no extension lines; the arrow heads reach a third
    // past the arc.
    {"AngularTwoLines", "70 2\n13 1\n23 0\n14 4\n24 0\n10 0\n20 1\n15 0\n25 4\n16 2\n26 2\n", 0, 0,
     std::sqrt(8.0) + 1.0 / 3, std::sqrt(8.0) + 1.0 / 3},
    // Measuring x: from 0.5 above the feature to the leader's end.
    {"Ordinate", "70 70\n10 0\n20 0\n13 5\n23 3\n14 5\n24 8\n", 5, 3.5, 5, 8},
};

class DxfWholeDimensions : public testing::TestWithParam<DimensionCase> {};

TEST_P(DxfWholeDimensions, DrawnFromTheirPoints) {
    const DimensionCase& c = GetParam();
    TemporaryFolder folder;
    const std::string path =
        folder.Write("dimension.dxf", Drawing(std::string("0 DIMENSION\n5 A1\n8 0\n") + c.groups));
    const std::vector<test::TableFeature> lines = test::ReadTableFeatures(path, kCadLines, true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].entity, "Dimension");
    const ERectangle& bounds = lines[0].bounds;
    EXPECT_NEAR(bounds.minX, c.minX, 1e-9);
    EXPECT_NEAR(bounds.minY, c.minY, 1e-9);
    EXPECT_NEAR(bounds.maxX, c.maxX, 1e-9);
    EXPECT_NEAR(bounds.maxY, c.maxY, 1e-9);
    EXPECT_TRUE(test::ReadTableFeatures(path, kCadLines, false).empty()) << "without the option";
}

INSTANTIATE_TEST_SUITE_P(DxfWhole, DxfWholeDimensions, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The arrow heads are areas; the text, the measurement with the style's
// decimals (or the dimension's own text around it), is centred on the text
// point: half a line height of 1.5 for each of its characters.
TEST(DxfWholeDimension, ArrowHeadsAreAreasAndTheTextIsCentred) {
    TemporaryFolder folder;
    const std::string path = folder.Write(
        "dimension.dxf",
        Drawing("0 DIMENSION\n5 A1\n8 0\n70 0\n10 0\n20 5\n11 5\n21 6\n13 0\n23 0\n14 10\n24 0\n"
                "0 DIMENSION\n5 A2\n8 0\n70 0\n1 <> mm\n10 0\n20 5\n11 5\n21 6\n13 0\n23 0\n"
                "14 10\n24 0\n"
                "0 DIMENSION\n5 A3\n8 0\n70 0\n1  \n10 0\n20 5\n13 0\n23 0\n14 10\n24 0\n"));
    const std::vector<test::TableFeature> areas = test::ReadTableFeatures(path, kCadAreas, true);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[0].parts, 2);
    EXPECT_NEAR(areas[0].bounds.minY, 5 - 1.0 / 3, 1e-9);
    EXPECT_NEAR(areas[0].bounds.maxX, 10, 1e-9);
    const std::vector<test::TableFeature> texts = test::ReadTableFeatures(path, kCadTexts, true);
    ASSERT_EQ(texts.size(), 2u) << "a single space hides the text";
    const double halfWidths[] = {5 * 0.75 / 2, 8 * 0.75 / 2};  // "10.00", "10.00 mm"
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(texts[i].bounds.minX, 5 - halfWidths[i], 1e-9) << texts[i].handle;
        EXPECT_NEAR(texts[i].bounds.maxX, 5 + halfWidths[i], 1e-9) << texts[i].handle;
        EXPECT_NEAR(texts[i].bounds.minY, 6 - 0.3 * 1.5, 1e-9) << texts[i].handle;
    }
}

// A leader takes its arrow size from its style, and a style that puts
// texts above the line runs the line on under its text: the text's width
// and the gap. A leader without a text has no such line.
TEST(DxfWholeDrawing, LeadersFollowTheirStyle) {
    TemporaryFolder folder;
    const std::string path = folder.Write(
        "leader.dxf", Drawing("0 LEADER\n5 A1\n8 0\n3 ABOVE\n73 0\n41 10\n10 0\n20 0\n10 10\n20 0\n"
                              "0 LEADER\n5 A2\n8 0\n3 ABOVE\n73 3\n41 10\n10 0\n20 0\n10 10\n20 0\n"
                              "0 LEADER\n5 A3\n8 0\n73 0\n41 10\n10 0\n20 0\n10 10\n20 0\n"));
    const std::vector<test::TableFeature> lines = test::ReadTableFeatures(path, kCadLines, true);
    ASSERT_EQ(lines.size(), 3u);
    const double maxX[] = {20.5, 10, 10};
    const double arrowWidth[] = {3.0 / 6, 3.0 / 6, 2.0 / 6};  // the header's arrow size 2
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(lines[i].bounds.maxX, maxX[i], 1e-9) << lines[i].handle;
        EXPECT_NEAR(lines[i].bounds.minY, -arrowWidth[i], 1e-9) << lines[i].handle;
    }
}

// An array of copies turns with its insert when read whole: the second
// column of a 90-degree insert lies above the first, not beside it.
TEST(DxfWholeDrawing, ArraysTurnWithTheirInsert) {
    TemporaryFolder folder;
    const std::string path = folder.Write("array.dxf", AsciiDxf(Groups(R"(0 SECTION
2 BLOCKS
0 BLOCK
2 B
10 0
20 0
0 LINE
8 0
10 0
20 0
11 1
21 0
0 ENDBLK
0 ENDSEC
0 SECTION
2 ENTITIES
0 INSERT
5 A1
8 0
2 B
10 0
20 0
50 90
70 2
44 10
0 ENDSEC
0 EOF
)")));
    const auto whole = test::ReadTableFeatures(path, kCadLines, true);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(whole[0].bounds.minX, 0, 1e-9);
    EXPECT_NEAR(whole[0].bounds.maxX, 0, 1e-9);
    EXPECT_NEAR(whole[0].bounds.maxY, 11, 1e-9);
    const auto byDefault = test::ReadTableFeatures(path, kCadLines, false);
    ASSERT_EQ(byDefault.size(), 1u);
    EXPECT_NEAR(byDefault[0].bounds.maxX, 10, 1e-9) << "the default rule shifts along x";
}

// Read whole, a bulge is traced in one-degree steps: a quarter turn from
// (1,0) to (0,1) about the origin passes within 4e-5 of its middle point,
// where ten-degree steps cut 0.4 % of the radius off.
TEST(DxfWholeDrawing, BulgesTracedAsFinelyAsArcs) {
    TemporaryFolder folder;
    const double bulge = std::tan(3.14159265358979323846 / 8);
    const std::string path = folder.Write(
        "bulge.dxf", AsciiDxf(Groups("0 SECTION\n2 ENTITIES\n0 LWPOLYLINE\n5 A1\n8 0\n90 2\n"
                                     "10 1\n20 0\n42 " +
                                     std::to_string(bulge) + "\n10 0\n20 1\n0 ENDSEC\n0 EOF\n")));
    for (bool whole : {true, false}) {
        const auto lines = test::ReadTableFeatures(path, kCadLines, whole);
        ASSERT_EQ(lines.size(), 1u);
        double nearest = 0;
        for (const EVertex& p : lines[0].points) {
            nearest = std::max(nearest, (p.x + p.y) / std::sqrt(2.0));
        }
        EXPECT_NEAR(nearest, 1, whole ? 4e-5 : 4e-3) << (whole ? "whole" : "by default");
        if (!whole) {
            EXPECT_LT(nearest, 1 - 1e-3) << "the default rule keeps its ten-degree steps";
        }
    }
}

}  // namespace
}  // namespace draftsrc
