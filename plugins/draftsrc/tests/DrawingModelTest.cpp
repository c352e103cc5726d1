#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "plugins/draftsrc/model/CadCodePage.h"
#include "plugins/draftsrc/model/CadDrawing.h"
#include "plugins/draftsrc/model/SplineFit.h"

namespace draftsrc {
namespace {

void ExpectPoint(const CadPoint3& actual, const CadPoint3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

TEST(CadGeometry, ArbitraryAxes) {
    struct Case {
        CadPoint3 normal, x, y;
    };
    const double d = 1 / std::sqrt(1 + 0.01 * 0.01);
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{0.01, 0, 1}, {d, 0, -0.01 * d}, {0, 1, 0}},  // both in-plane parts below 1/64
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0.5, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const CadAxes axes = ArbitraryAxes(c.normal);
        ExpectPoint(axes.x, c.x);
        ExpectPoint(axes.y, c.y);
    }
    // The matrix keeps the normal as given, unnormalised.
    ExpectPoint(AxesMatrix({0, 0.5, 0}).row[2], {0, 0.5, 0});
    // A zero normal gives no NaNs.
    const CadAxes zero = ArbitraryAxes({0, 0, 0});
    EXPECT_FALSE(std::isnan(zero.x.x) || std::isnan(zero.y.y));
}

TEST(CadGeometry, MatricesAndConversions) {
    const CadPoint3 normal{1, 1, 1};
    const CadMatrix3 m = AxesMatrix(normal);
    ExpectPoint(m.row[2], normal);
    const CadAxes axes = ArbitraryAxes(normal);
    ExpectPoint(m.row[0], axes.x);
    ExpectPoint(m.row[1], axes.y);

    const CadMatrix3 unit = AxesMatrix(Normalised(normal));
    const CadPoint3 p{2, -3, 5};
    ExpectPoint(ToAxes(ToWorld(p, unit), unit), p);  // orthonormal: the two invert each other
    ExpectPoint(ToWorld({1, 0, 0}, unit), unit.row[0]);

    const CadMatrix3 fromAxes = MatrixFromAxes({0, 1, 0}, {-1, 0, 0});
    ExpectPoint(fromAxes.row[2], {0, 0, 1});

    const CadMatrix3 a{{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}};
    const CadMatrix3 b{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}};
    const CadMatrix3 ab = Multiply(a, b);
    ExpectPoint(ab.row[0], {-2, 1, 6});
    ExpectPoint(ab.row[2], {-8, 7, 20});
    const CadMatrix3 t = Transpose(a);
    ExpectPoint(t.row[0], {1, 4, 7});
    CadPoint3 v{1, 1, 1};
    TransformInPlace(a, v);
    ExpectPoint(v, {6, 15, 25});
}

// A small drawing built by hand: line, text, point, text, with two blocks.
class HandBuiltDrawing : public ::testing::Test {
  protected:
    void SetUp() override {
        CadEntity* previous = nullptr;
        for (int32_t kind : {kCadFlatLine, kCadText, kCadPoint, kCadText}) {
            CadGraphic* record = kind == kCadText
                                     ? static_cast<CadGraphic*>(drawing.arena.New<CadTextRecord>())
                                     : drawing.arena.New<CadFlatLine>();
            record->kind = kind;
            (previous != nullptr ? previous->next : drawing.firstEntity) = record;
            previous = record;
            records.push_back(record);
        }
        for (const char* name : {"A", "B"}) {
            auto* block = drawing.arena.New<CadBlock>();
            block->kind = kCadBlock;
            block->name = drawing.arena.CopyString(name);
            drawing.blocks.push_back(block);
        }
        drawing.Rewind();
    }

    CadDrawing drawing;
    std::vector<const CadEntity*> records;
};

TEST_F(HandBuiltDrawing, TraversalWithAndWithoutFilter) {
    std::vector<const CadEntity*> seen;
    while (const CadEntity* e = drawing.NextEntity()) {
        seen.push_back(e);
    }
    EXPECT_EQ(seen, records);

    drawing.SetFilter([](int32_t kind) { return kind == kCadText; });
    drawing.Rewind();
    EXPECT_EQ(drawing.NextEntity(), records[1]);
    EXPECT_EQ(drawing.NextEntity(), records[3]);
    EXPECT_EQ(drawing.NextEntity(), nullptr);

    drawing.SetCursor(records[2]);  // SetCursor is not filtered itself
    drawing.ClearFilter();
    EXPECT_EQ(drawing.NextEntity(), records[2]);
    EXPECT_EQ(drawing.AdvanceFrom(records[0]), records[1]);
    EXPECT_EQ(drawing.NextEntity(), records[1]);
    EXPECT_EQ(drawing.AdvanceFrom(nullptr), nullptr);
    EXPECT_EQ(drawing.NextEntity(), nullptr);
}

TEST_F(HandBuiltDrawing, BlocksAndTables) {
    EXPECT_TRUE(drawing.PositionAtBlock(1));
    EXPECT_STREQ(EntityAs<CadBlock>(drawing.NextEntity())->name, "B");
    for (int outside : {-1, 2}) {
        EXPECT_FALSE(drawing.PositionAtBlock(outside));
        EXPECT_EQ(drawing.NextEntity(), nullptr);
    }
    EXPECT_EQ(drawing.BlockCount(), 2);
    EXPECT_EQ(drawing.Block(2), nullptr);
    EXPECT_EQ(drawing.Layer(0), nullptr);
    EXPECT_EQ(drawing.Linetype(-1), nullptr);
}

TEST(CadDrawing, DgnFontNumbersSelectStyles) {
    CadDrawing drawing;
    for (const char* name :
         {"Standard", "Working", "Fancy", "Engineering", "Compressed", "Iges1001", "Iges1002",
          "Iges1003", "Italics", "Greek", "Iso_fontleft", "Iso_fontright", "Intl_engineering",
          "Architectural", "Block_outline", "Low_res_filled", "Uppercase", "Font060"}) {
        drawing.textStyles.push_back({name, 0});
    }
    struct Case {
        int font;
        const char* style;
    };
    const Case dgnCases[] = {{0, "Standard"},       {5, "Engineering"},    {7, "Compressed"},
                             {9, "Standard"},       {17, "Iges1003"},      {23, "Italics"},
                             {29, "Greek"},         {31, "Iso_fontright"}, {40, "Architectural"},
                             {42, "Block_outline"}, {50, "Uppercase"},     {59, "Engineering"},
                             {60, "Standard"},      {75, "Standard"},      {-1, "Standard"}};
    drawing.sourceKind = kCadSourceDgn;
    for (const Case& c : dgnCases) {
        ASSERT_NE(drawing.TextStyle(c.font), nullptr) << c.font;
        EXPECT_STREQ(drawing.TextStyle(c.font)->name, c.style) << c.font;
    }
    drawing.sourceKind = kCadSourceDxf;  // other drawings index the table directly
    EXPECT_STREQ(drawing.TextStyle(17)->name, "Font060");
    EXPECT_EQ(drawing.TextStyle(75), nullptr);
}

TEST(CadDrawing, DgnTagsFollowTheirElement) {
    CadDrawing drawing;
    std::vector<CadEntity*> list;
    for (int32_t kind :
         {kCadFlatLineString, kCadAttribute, kCadAttribute, kCadPoint, kCadAttribute}) {
        CadEntity* record = kind == kCadAttribute
                                ? static_cast<CadEntity*>(drawing.arena.New<CadAttribute>())
                                : drawing.arena.New<CadFlatLineString>();
        record->kind = kind;
        if (!list.empty()) {
            list.back()->next = record;
        }
        list.push_back(record);
    }
    drawing.firstEntity = list[0];
    drawing.sourceKind = kCadSourceDgn;
    EXPECT_EQ(drawing.TagCount(list[0]), 2);
    EXPECT_EQ(drawing.TagCount(list[1]), 0);  // a tag has no tags
    EXPECT_EQ(drawing.TagCount(list[3]), 1);
    EXPECT_EQ(drawing.TagAt(list[0], 0), list[1]);
    EXPECT_EQ(drawing.TagAt(list[0], 1), list[2]);
    EXPECT_EQ(drawing.TagAt(list[0], 2), nullptr);  // the point is no tag
    EXPECT_EQ(drawing.TagAt(list[3], 1), nullptr);  // past the end of the list
    drawing.sourceKind = kCadSourceDxf;
    EXPECT_EQ(drawing.TagCount(list[0]), 0);
    EXPECT_EQ(drawing.TagAt(list[0], 0), nullptr);
}

TEST(CadCodePage, NamesGiveWindowsNumbers) {
    const std::pair<const char*, int> cases[] = {
        {"ANSI_1252", 1252}, {"ansi_932", 932},   {"ANSI_936", 936},          {"DOS850", 850},
        {"UTF-8", 65001},    {"BIG5", 950},       {"ISO8859-2", 28592},       {"", 1252},
        {"ANSI_", 1252},     {"gibberish", 1252}, {"ANSI_99999999999", 1252},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(CadCodePageFromName(name), number) << name;
    }
}

TEST(CadCodePage, EightBitTextBecomesValidUtf8) {
    struct Case {
        const char* text;
        int codePage;
        const char* utf8;
    };
    const Case cases[] = {
        {"plain", 932, "plain"},
        {"\x80 \xe9", 1252, "\xe2\x82\xac \xc3\xa9"},
        {"\x82\xa0", 932, "\xe3\x81\x82"},
        {"\xe9", 28591, "\xc3\xa9"},
        {"\x81", 1252, "\xef\xbf\xbd"},  // a byte the code page leaves undefined
        {"\xc3\xa9\xc3", 65001, "\xc3\xa9\xef\xbf\xbd"},
        {"\xe9", 4242, "\xc3\xa9"},  // an unknown code page reads as the default
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CadTextToUtf8(c.text, c.codePage), c.utf8) << c.text << " in " << c.codePage;
    }
    // Long runs convert whole.
    const std::string run(5000, '\xe9');
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        expected += "\xc3\xa9";
    }
    EXPECT_EQ(CadTextToUtf8(run, 1252), expected);
}

TEST(DrawingArena, AlignedZeroedAndCompact) {
    DrawingArena arena;
    const char* text = arena.CopyString("abc");
    auto* line = arena.New<CadFlatLine>();
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(line) % alignof(CadFlatLine), 0u);
    EXPECT_EQ(line->colour, kCadColourByLayer);
    const std::size_t before = arena.BytesReserved();
    auto* big = arena.NewArray<CadBulgeVertex>(100000);  // a block of its own
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(big[i].bulge, 0);
    }
    // The current block keeps its room for small records.
    const std::size_t afterBig = arena.BytesReserved();
    arena.New<CadFlatLine>();
    EXPECT_EQ(arena.BytesReserved(), afterBig);
    EXPECT_GT(afterBig, before);
    EXPECT_THROW(arena.NewArray<CadBulgeVertex>(SIZE_MAX / 2), std::bad_alloc);
    // Records are sized to their kind.
    EXPECT_LT(sizeof(CadFlatVertex), sizeof(Cad3DVertex));
    EXPECT_LT(sizeof(CadFlatLine), sizeof(Cad3DLine));
}

// The cubic through fit points: chord-length knots, given end tangents as
// the derivative there, free ends with no curvature. The drawing program's
// own spline through (28.059, 8.80677), (40.0613, 6.22149) and its third fit
// point, both ends free, lists knots 0 0 0 0 12.2776 26.0835 ... and
// control points (28.059, 8.80677), (33.9643, 7.72128) ...
TEST(SplineFit, FitPointsMakeTheDrawingProgramsCubic) {
    FittedSpline fitted;
    const CadPoint3 listed[] = {
        {28.059, 8.80677, 0}, {40.0613, 6.22149, 0}, {26.2586591, 6.52123652, 0}};
    ASSERT_TRUE(FitCubicSpline(listed, {}, {}, fitted));
    ASSERT_EQ(fitted.poles.size(), 5u);
    ASSERT_EQ(fitted.knots.size(), 9u);
    EXPECT_NEAR(fitted.knots[4], 12.2776, 1e-4);
    EXPECT_NEAR(fitted.knots[5], 26.0835, 1e-4);
    EXPECT_NEAR(fitted.poles[1].x, 33.9643, 1e-4);
    EXPECT_NEAR(fitted.poles[1].y, 7.72128, 1e-5);
    // A given tangent is the derivative along the chord-length parameter:
    // the second pole lies a third of the first span along it.
    const CadPoint3 line[] = {{0, 0, 0}, {3, 4, 0}, {6, 8, 0}};
    ASSERT_TRUE(FitCubicSpline(line, {0.6, 0.8, 0}, {0.6, 0.8, 0}, fitted));
    EXPECT_NEAR(fitted.poles[1].x, 0.6 * 5 / 3, 1e-12);
    EXPECT_NEAR(fitted.poles[1].y, 0.8 * 5 / 3, 1e-12);
    EXPECT_NEAR(fitted.poles[3].x, 6 - 0.6 * 5 / 3, 1e-12);
    for (const CadPoint3& pole : fitted.poles) {  // a straight line stays one
        EXPECT_NEAR(pole.y, pole.x * 4 / 3, 1e-9);
    }
    // Two points and free ends: the segment, its inner poles at the thirds.
    const CadPoint3 two[] = {{0, 0, 0}, {3, 0, 0}};
    ASSERT_TRUE(FitCubicSpline(two, {}, {}, fitted));
    ASSERT_EQ(fitted.poles.size(), 4u);
    EXPECT_NEAR(fitted.poles[1].x, 1, 1e-12);
    EXPECT_NEAR(fitted.poles[2].x, 2, 1e-12);
}

TEST(SplineFit, RefusesWhatMakesNoCurve) {
    const double nan = std::nan("");
    const std::vector<std::vector<CadPoint3>> cases = {
        {},
        {{1, 1, 0}},
        {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},  // a span of no length
        {{0, 0, 0}, {nan, 0, 0}, {1, 0, 0}},
        {{0, 0, 0}, {1e308, 0, 0}, {-1e308, 0, 0}},  // chord lengths overflow
    };
    for (const auto& points : cases) {
        FittedSpline fitted;
        EXPECT_FALSE(FitCubicSpline(points, {}, {}, fitted)) << points.size() << " points";
    }
    FittedSpline fitted;
    const CadPoint3 two[] = {{0, 0, 0}, {1, 0, 0}};
    EXPECT_FALSE(FitCubicSpline(two, {nan, 0, 0}, {}, fitted));
}

}  // namespace
}  // namespace draftsrc
