// DWG drawings read whole against their DXF twins read whole, through the
// four CAD tables: the kinds only that reading takes (splines, hatches,
// dimensions, leaders, multileaders, multiline elements, attribute
// definitions, the contents of anonymous inserts) come out the same from
// both formats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/tests/CadTableFeatures.h"

namespace draftsrc {
namespace {

namespace fs = std::filesystem;
using test::TableFeature;

constexpr int32_t kTableKinds[] = {kCadPoints, kCadLines, kCadAreas, kCadTexts};

fs::path DwgFolder() {
    const char* testdata = std::getenv("TRACTVIEW_TESTDATA");
    if (testdata == nullptr || !fs::is_directory(fs::path(testdata) / "cad" / "dwg")) {
        return {};
    }
    return fs::path(testdata) / "cad" / "dwg";
}

bool Near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Each writer numbers the anonymous blocks ("*D4") its own way: the DWG
// drawings keep no number ("*D"), and the reader names them by their place
// among the blocks.
std::string WithoutAnonymousNumber(const std::string& value) {
    static const std::regex kAnonymous("^\\*([A-Z])[0-9]+$");
    return std::regex_replace(value, kAnonymous, "*$1");
}

// Values that read as numbers agree within 1e-9 relative; others exactly.
bool SameValue(const std::string& a, const std::string& b) {
    if (WithoutAnonymousNumber(a) == WithoutAnonymousNumber(b)) {
        return true;
    }
    char* endA = nullptr;
    char* endB = nullptr;
    const double x = std::strtod(a.c_str(), &endA);
    const double y = std::strtod(b.c_str(), &endB);
    return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' && Near(x, y);
}

// Differences that come from the formats, not the reading: a DWG shape
// holds its shape's number, whose name is in the shape file, while the DXF
// twin names it; a DXF text without a style has none, where the DWG text
// names its style.
bool FormatDifference(const TableFeature& ours, const std::string& field,
                      const std::string& twinValue) {
    return (ours.entity == "Shape" && field == "Text") ||
           (ours.entity == "Text" && field == "Style" &&
            (twinValue.empty() || twinValue == "Property Not Found"));
}

// Differences between the two formats' features, at most a few reported.
void ExpectSameFeature(const TableFeature& ours, const TableFeature& theirs, bool comparePoints,
                       int& reported) {
    const auto report = [&](const std::string& what) {
        if (reported++ < 8) {
            ADD_FAILURE() << ours.entity << " " << ours.handle << ": " << what;
        }
    };
    if (ours.handle != theirs.handle || ours.entity != theirs.entity) {
        report("the twin has " + theirs.entity + " " + theirs.handle + " there");
        return;
    }
    if (ours.values.size() != theirs.values.size()) {
        report("fields differ in number");
    }
    for (std::size_t i = 0; i < std::min(ours.values.size(), theirs.values.size()); ++i) {
        if (FormatDifference(ours, ours.values[i].first, theirs.values[i].second)) {
            continue;
        }
        if (ours.values[i].first != theirs.values[i].first ||
            !SameValue(ours.values[i].second, theirs.values[i].second)) {
            report(ours.values[i].first + " '" + ours.values[i].second + "', the twin's '" +
                   theirs.values[i].second + "'");
        }
    }
    if (!comparePoints) {
        return;
    }
    if (ours.parts != theirs.parts || ours.points.size() != theirs.points.size()) {
        report(std::to_string(ours.parts) + " parts of " + std::to_string(ours.points.size()) +
               " points, the twin's " + std::to_string(theirs.parts) + " of " +
               std::to_string(theirs.points.size()));
        return;
    }
    for (std::size_t i = 0; i < ours.points.size(); ++i) {
        if (!Near(ours.points[i].x, theirs.points[i].x) ||
            !Near(ours.points[i].y, theirs.points[i].y)) {
            report("point " + std::to_string(i) + " differs");
            return;
        }
    }
}

// Features of every table by entity kind: the distinct handles of each.
using HandlesByEntity = std::map<std::string, std::set<std::string>>;

struct TwinCase {
    const char* drawing;
    // Features of each whole-only kind, by handle; attribute definitions
    // inside blocks are not drawn, as inserts do not draw them.
    std::map<std::string, std::size_t> expected;
    // Features whose shapes differ for a reason of the twin's (see below):
    // their values are compared, not their points.
    std::set<std::string> shapedOtherwise;
};

std::string Name(const testing::TestParamInfo<TwinCase>& info) {
    std::string name = fs::path(info.param.drawing).stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

const std::map<std::string, std::size_t> kExampleKinds = {
    {"Dimension", 9},   {"Hatch", 1},  {"MultiLine", 1},
    {"MultiLeader", 1}, {"Spline", 2}, {"Attdef", 2},
};

// The spline 894 of the example drawings is kept in the DWG drawings by its
// fit points alone, with a fit tolerance of 1: the curve the drawing program
// made of them (its control points are in the DXF twins) passes near, not
// through, the fit points; ours passes through them. The polylines 156 and
// 75B bulge by tan(27.5 degrees) = 0.5205670505..., which the twins' writer
// rounded to 0.52056705: their arcs sweep a hair under 110 degrees instead
// of 110, and the ten-degree step rule puts a step more or fewer on them.
// The arc 2D of entities-2d is the same case under the one-degree rule: its
// sweep is a whole number of degrees, which the twin's angles, written in
// degrees with rounded decimals, miss by a hair.
const TwinCase kTwinCases[] = {
    {"example_2000.dwg", kExampleKinds, {"894", "156", "75B"}},
    {"example_2004.dwg", kExampleKinds, {"894", "156", "75B"}},
    {"example_2010.dwg", kExampleKinds, {"894", "156", "75B"}},
    {"example_2013.dwg", kExampleKinds, {"894", "156", "75B"}},
    {"2004_Leader.dwg", {{"Leader", 1}, {"MultiLeader", 1}}, {}},
    {"2000_entities-2d.dwg", {{"Dimension", 1}, {"Attdef", 1}}, {"2D"}},
};

class DwgWholeTwins : public testing::TestWithParam<TwinCase> {};

TEST_P(DwgWholeTwins, GiveTheFeaturesOfTheirDxfTwin) {
    const TwinCase& c = GetParam();
    const fs::path folder = DwgFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "no DWG test data (TRACTVIEW_TESTDATA/cad/dwg)";
    }
    const fs::path drawing = folder / c.drawing;
    fs::path twin = drawing;
    twin.replace_extension(".dxf");
    HandlesByEntity ours;
    HandlesByEntity theirs;
    for (const int32_t kind : kTableKinds) {
        SCOPED_TRACE("table kind " + std::to_string(kind));
        const std::vector<TableFeature> dwg = test::ReadTableFeatures(drawing.string(), kind, true);
        const std::vector<TableFeature> dxf = test::ReadTableFeatures(twin.string(), kind, true);
        EXPECT_EQ(dwg.size(), dxf.size());
        int reported = 0;
        for (std::size_t i = 0; i < std::min(dwg.size(), dxf.size()); ++i) {
            ours[dwg[i].entity].insert(dwg[i].handle);
            theirs[dxf[i].entity].insert(dxf[i].handle);
            ExpectSameFeature(dwg[i], dxf[i], c.shapedOtherwise.count(dwg[i].handle) == 0,
                              reported);
        }
    }
    EXPECT_EQ(ours, theirs);
    for (const auto& [entity, count] : c.expected) {
        EXPECT_EQ(ours[entity].size(), count) << entity;
    }
}

INSTANTIATE_TEST_SUITE_P(Drawings, DwgWholeTwins, testing::ValuesIn(kTwinCases), Name);

// A drawing of hatches without a twin: read whole, its hatches are areas of
// closed rings; read by default, there are none.
TEST(DwgWhole, HatchesReadAsAreas) {
    const fs::path folder = DwgFolder();
    if (folder.empty()) {
        GTEST_SKIP() << "no DWG test data (TRACTVIEW_TESTDATA/cad/dwg)";
    }
    const std::string path = (folder / "2004_HatchG.dwg").string();
    int hatches = 0;
    for (const TableFeature& feature : test::ReadTableFeatures(path, kCadAreas, true)) {
        if (feature.entity != "Hatch") {
            continue;
        }
        ++hatches;
        EXPECT_GE(feature.parts, 1) << feature.handle;
        ASSERT_GE(feature.points.size(), 4u) << feature.handle;
        EXPECT_EQ(feature.points.front().x, feature.points.back().x) << feature.handle;
        EXPECT_EQ(feature.points.front().y, feature.points.back().y) << feature.handle;
        EXPECT_LT(feature.bounds.minX, feature.bounds.maxX) << feature.handle;
        EXPECT_LT(feature.bounds.minY, feature.bounds.maxY) << feature.handle;
    }
    EXPECT_GT(hatches, 0);
    for (const TableFeature& feature : test::ReadTableFeatures(path, kCadAreas, false)) {
        EXPECT_NE(feature.entity, "Hatch");
    }
}

}  // namespace
}  // namespace draftsrc
