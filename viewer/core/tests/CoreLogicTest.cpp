// The window-free rules: scale ranges, class breaks, zoom previous, the region
// image map, the toolbar's enabling table, names and numbers.
#include <gtest/gtest.h>

#include "viewer/core/ClassBreaks.h"
#include "viewer/core/ExtentHistory.h"
#include "viewer/core/HostScaleBars.h"
#include "viewer/core/LayerLoader.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/RegionHitMap.h"
#include "viewer/core/ScaleRange.h"
#include "viewer/core/Theme.h"
#include "viewer/core/TimingLog.h"
#include "viewer/core/Toolbar.h"

namespace tractview::core {
namespace {

using mapcomponent::Rectangle;

// Each case pairs a coordinate-system text with the unit word the scale bar is expected to use. An
// empty text, which names no system, still gets metres. The text is streamed on failure so a
// failing case can be told apart.
TEST(ScaleBarUnitsTest, FollowTheMapsCoordinateSystem) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "METERS"},           // unknown: the coordinates are taken as metres
        {"EPSG:5070", "METERS"},  // Conus Albers
        {"EPSG:4326", "DD"},      // longitude and latitude
        {"EPSG:2227", "FEET"},    // a state plane zone in US survey feet
        {"EPSG:2868", "FEET"},    // one in international feet
    };
    for (const auto& [text, units] : cases) {
        EXPECT_STREQ(scaleBarUnits(mapcomponent::CoordinateSystem::fromText(text)), units) << text;
    }
}

TEST(ScaleRangeTest, DecidesByWidthAndHeightRatios) {
    const Rectangle full(0, 100, 100, 0);
    struct Case {
        const char* what;
        bool visible;
        float minScale, maxScale;
        Rectangle current;
        bool drawn;
    };
    const Case cases[] = {
        {"switched off is never drawn", false, 0.001f, 1, full, false},
        {"defaults draw zoomed far out", true, 0.001f, 1, Rectangle(0, 1000, 1000, 0), true},
        {"max 0.25 hidden at full view", true, 0.001f, 0.25f, full, false},
        {"max 0.25 drawn at a quarter", true, 0.001f, 0.25f, Rectangle(0, 25, 25, 0), true},
        {"min 0.3 hidden beyond three tenths", true, 0.3f, 1, Rectangle(0, 20, 20, 0), false},
        {"max 1 with other min hidden when zoomed out", true, 0.01f, 1,
         Rectangle(-50, 150, 150, -50), false},
        {"both ratios must fit", true, 0.001f, 0.5f, Rectangle(0, 100, 40, 0), false},
    };
    // A fresh Theme is built for each case, so only the three fields set here differ from its
    // defaults.
    for (const Case& c : cases) {
        Theme theme;
        theme.Visible = c.visible;
        theme.MinScaleFactor = c.minScale;
        theme.MaxScaleFactor = c.maxScale;
        EXPECT_EQ(isDrawnAtScale(theme, c.current, full), c.drawn) << c.what;
    }
}

// For values 10 to 30 and four breaks, the expected breaks start at 5 and step by 5, ending at 20.
// Asking for zero breaks gives an empty list.
TEST(ClassBreaksTest, PointsCountFromZero) {
    EXPECT_EQ(pointBreaks(10, 30, 4), (std::vector<double>{5, 10, 15, 20}));
    EXPECT_TRUE(pointBreaks(10, 30, 0).empty());
}

TEST(ClassBreaksTest, DeviationsKeepOnlyBreaksWithinTheValues) {
    // mean 20, deviation 5: the candidates 5, 10, 15, 20, 25 for n = 4; 5 lies below 10.
    EXPECT_EQ(deviationBreaks(10, 30, 20, 5, 4), (std::vector<double>{10, 15, 20, 25}));
    // All values within one deviation: mean - d, mean, mean + d only.
    EXPECT_EQ(deviationBreaks(14, 26, 20, 5, 6), (std::vector<double>{15, 20, 25}));
}

// (0, 11, 10, 1) moves top and bottom, and (0, 10, 20, -10) keeps the top but moves right and
// bottom. In the last case only the right edge moves, and that alone is not enough to swap.
TEST(ExtentHistoryTest, SwapsOnlyWhenTheExtentChanged) {
    const Rectangle a(0, 10, 10, 0);
    EXPECT_FALSE(shouldSwapExtents(a, a));
    EXPECT_TRUE(shouldSwapExtents(a, Rectangle(0, 11, 10, 1)));  // another top
    EXPECT_TRUE(shouldSwapExtents(a, Rectangle(0, 10, 20, -10)));
    // Same top, only the width differs: no swap.
    EXPECT_FALSE(shouldSwapExtents(a, Rectangle(0, 10, 20, 0)));
}

// 171 and 172 share a y. The first gives no region and the second gives Conus, so a point on a
// rectangle's edge counts as outside it. Only the exact key "Conus" is given a caption here.
TEST(RegionHitMapTest, RectanglesAreStrictAndAlaskaComesFirst) {
    const RegionHitMap map;
    struct Case {
        double x, y;
        const char* region;
    };
    const Case cases[] = {
        {100, 300, "Conus"},  {171, 300, ""},       {172, 300, "Conus"}, {100, 450, ""},
        {300, 510, "Alaska"}, {300, 450, "Alaska"}, {67, 200, ""},       {400, 300, "Conus"},
        {241, 401, "Alaska"},  // inside both "c2" and "ak2": Alaska is tested first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.regionAt(c.x, c.y), c.region) << c.x << "," << c.y;
    }
    EXPECT_EQ(RegionHitMap::regionCaption("Conus"), "Conterminous United States");
}

// With no active layer, all twelve keys are off. An id field turns on only id, spsel and query. An
// open record set with label, hot-link and page fields adds table, clearsel, thmonthm, maptips,
// hotlink and html. featrec, exptable and Chart also need Table to point at a widget.
TEST(ToolbarTest, ButtonsFollowTheActiveLayerRecord) {
    for (const auto& [key, enabled] : layerButtonStates(nullptr)) {
        EXPECT_FALSE(enabled) << key;
    }
    EXPECT_EQ(layerButtonStates(nullptr).size(), 12u);

    Theme r;
    r.idFieldNm = "ID";
    auto states = layerButtonStates(&r);
    EXPECT_TRUE(states["id"] && states["spsel"] && states["query"]);
    EXPECT_FALSE(states["table"] || states["clearsel"] || states["maptips"] || states["html"]);

    // The record set has a null source and no ids; only its presence is expected to matter.
    r.curRecs = std::make_shared<mapcomponent::RecordSet>(nullptr, std::vector<std::uint32_t>{});
    r.LabelField = "NAME";
    r.HotLinkField = "PHOTO";
    r.Html = "a.html";
    states = layerButtonStates(&r);
    EXPECT_TRUE(states["table"] && states["clearsel"] && states["thmonthm"] && states["maptips"] &&
                states["hotlink"] && states["html"]);
    EXPECT_FALSE(states["featrec"] || states["exptable"] || states["Chart"]);  // no table open

    QWidget table;
    r.Table = &table;
    states = layerButtonStates(&r);
    EXPECT_TRUE(states["featrec"] && states["exptable"] && states["Chart"]);
}

// Each toolbar key maps to a tool, and each tool to the cursor number listed. "find" shares the
// ZoomIn tool. The toolbar holds 23 buttons. The rationale tool is enabled only for the region
// name spelled with its exact case.
TEST(ToolbarTest, ToolsAndCursors) {
    const std::pair<const char*, int> cursors[] = {{"zi", 51},     {"zo", 52},       {"pan", 53},
                                                   {"id", 55},     {"hotlink", 57},  {"spsel", 2},
                                                   {"featrec", 4}, {"rationale", 14}};
    for (const auto& [key, cursor] : cursors) {
        EXPECT_EQ(toolCursor(toolOfKey(key)), cursor) << key;
    }
    EXPECT_EQ(toolOfKey("find"), tool::ZoomIn);
    EXPECT_EQ(toolbarButtons().size(), 23u);
    EXPECT_TRUE(rationaleEnabledFor("Alaska"));
    EXPECT_FALSE(rationaleEnabledFor("alaska"));
}

// dataSetName drops a lowercase ".shp" only when the name is not an image; ".SHP" and a bare "shp"
// stay as they are. StripMark removes one trailing asterisk. formatSingle prints the shortest
// decimal form. dropDoubleBackslash collapses only a trailing doubled backslash.
TEST(NamesTest, DataSetNamesMarksAndNumbers) {
    EXPECT_EQ(dataSetName("roads.shp", false), "roads");
    EXPECT_EQ(dataSetName("roads.SHP", false), "roads.SHP");
    EXPECT_EQ(dataSetName("relief.tif", true), "relief.tif");
    EXPECT_EQ(dataSetName("shp", false), "shp");
    EXPECT_EQ(StripMark("Roads*"), "Roads");
    EXPECT_EQ(StripMark("Roads**"), "Roads*");
    EXPECT_EQ(formatSingle(0.34375f), "0.34375");
    EXPECT_EQ(formatSingle(2.0f), "2");
    EXPECT_EQ(dropDoubleBackslash("C:\\data\\\\"), "C:\\data\\");
    EXPECT_EQ(dropDoubleBackslash("C:\\data"), "C:\\data");
}

}  // namespace
}  // namespace tractview::core
