/*
 * Checks, pixel by pixel, how drawSymbol paints a symbol into a SymbolBox placed at 350 × 255
 * twips. It covers the marker styles, the line zigzag, fills, and the box of an image layer, which
 * has no symbol. Expected points are written in the box's twips, and colourAt and colourNear from
 * the test support turn them into image pixels. Two further tests cover cLegend's caption and
 * placement and GetLayerIndex's name lookup.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/SymbolDrawing.h"
#include "viewer/legend/TwipsPlacement.h"
#include "viewer/legend/cLegend.h"
#include "viewer/legend/tests/TestSupport.h"
#include "viewer/mapcomponent/Map.h"

namespace legend {
namespace {

using mapcomponent::rgbColor;
using mapcomponent::Symbol;
using test::colourAt;
using test::colourNear;

// The symbol box of the legend control: 350 x 255 twips.
constexpr double W = 350;
// In twips. Used to scale sample points into the rendered image.
constexpr double H = 255;
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

class SymbolDrawingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureApplication();
        placeTwips(&box, QRectF(50, 50, W, H));
        // Set before clearPicture so that a transparent fill leaves a known colour showing.
        box.setBackColor(QColor(0, 255, 255));  // a previous background
        box.clearPicture();
    }
    QImage draw(const Symbol* symbol) {
        drawSymbol(box, symbol);
        return box.rendered();
    }
    test::ApplicationFirst application;
    SymbolBox box;
};

// Red markers. The cases below use styles 0 to 4 as circle, square, triangle, cross and character.
Symbol marker(int style) {
    Symbol symbol;
    symbol.SymbolType = mapcomponent::MarkerSymbol;
    symbol.color = rgbColor(255, 0, 0);
    symbol.style = style;
    return symbol;
}

struct PixelCheck {
    QPointF twips;
    bool symbolColour;  // otherwise white
};

struct MarkerCase {
    const char* name;
    int style;
    std::vector<PixelCheck> checks;
};

// Circle: radius 52 around (175, 128). Square: half side 38 around (175, 127.5), outlined in
// black. Triangle (d = 64): apex (175, 64), base corners (286, 191) and (64, 191), hollow.
// Cross: arms of 64 from (175, 127.5).
const MarkerCase kMarkers[] = {
    {"circle",
     0,
     {{{175, 128}, true}, {{175 + 35, 128}, true}, {{175, 128 - 100}, false}, {{20, 20}, false}}},
    {"square", 1, {{{175, 127.5}, true}, {{175 + 75, 127.5}, false}, {{20, 20}, false}}},
    {"triangle", 2, {{{175, 150}, false}, {{20, 20}, false}}},
    {"cross",
     3,
     {{{175, 127.5}, true},
      {{175 - 50, 127.5}, true},
      {{175, 127.5 + 50}, true},
      {{175 - 50, 127.5 - 50}, false}}},
};

// For the circle, (210, 128) lies 35 twips from the centre, inside radius 52, and (175, 28) lies
// 100 above it, outside. The triangle's (175, 150) is inside its outline but white because the
// triangle is hollow. The cross's (125, 77.5) lies between the arms.
TEST_F(SymbolDrawingTest, MarkersMatchTheirGeometry) {
    for (const MarkerCase& c : kMarkers) {
        SCOPED_TRACE(c.name);
        const Symbol symbol = marker(c.style);
        const QImage image = draw(&symbol);
        // Markers are drawn without the box border.
        EXPECT_FALSE(box.border());
        for (const PixelCheck& check : c.checks) {
            SCOPED_TRACE(::testing::Message() << check.twips.x() << "," << check.twips.y());
            // Each point must be exactly red or exactly white.
            EXPECT_EQ(colourAt(image, W, H, check.twips), check.symbolColour ? kRed : kWhite);
        }
    }
}

TEST_F(SymbolDrawingTest, SquareIsOutlinedInBlack) {
    const Symbol symbol = marker(1);
    const QImage image = draw(&symbol);
    // The black outline is looked for near the left and bottom edges, 38 twips from the centre.
    EXPECT_TRUE(colourNear(image, W, H, {175 - 38, 127.5}, kBlack));
    EXPECT_TRUE(colourNear(image, W, H, {175, 127.5 + 38}, kBlack));
}

TEST_F(SymbolDrawingTest, TriangleHasThreeEdgesInTheSymbolColour) {
    const Symbol symbol = marker(2);
    const QImage image = draw(&symbol);
    // Midpoints of the base and of the two slanted edges. colourNear searches a small radius
    // around each point.
    EXPECT_TRUE(colourNear(image, W, H, {175, 191}, kRed));                  // base
    EXPECT_TRUE(colourNear(image, W, H, {(175 + 286) / 2.0, 127.5}, kRed));  // right edge
    EXPECT_TRUE(colourNear(image, W, H, {(175 + 64) / 2.0, 127.5}, kRed));   // left edge
}

TEST_F(SymbolDrawingTest, CharacterMarkerIsCentredInTheSymbolColour) {
    Symbol symbol = marker(4);
    symbol.size = 10;
    symbol.characterIndex = 'W';
    const QImage image = draw(&symbol);
    // Bounding box of every non-white pixel, so anti-aliased edges count as well.
    int minX = image.width(), maxX = -1, minY = image.height(), maxY = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == kWhite)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    ASSERT_GE(maxX, 0) << "nothing drawn";
    EXPECT_GT(test::countColour(image, kRed), 0);
    // Its centre must lie within 2 pixels of the image centre across and within 3 pixels down.
    EXPECT_NEAR((minX + maxX) / 2.0, image.width() / 2.0, 2.0);
    EXPECT_NEAR((minY + maxY) / 2.0, image.height() / 2.0, 3.0);
}

TEST_F(SymbolDrawingTest, CharacterCodesPastTheAnsiRangeDrawTheirOwnCharacter) {
    // A star (9733), not the character of its low byte ('%'), as on the map.
    Symbol star = marker(4);
    star.size = 8;
    star.characterIndex = 9733;
    Symbol lowByte = star;
    lowByte.characterIndex = 9733 & 0xff;
    const QImage drawn = draw(&star);
    EXPECT_GT(test::countColour(drawn, kRed), 0);
    // The two images must differ, so the full code is used and not just its low byte.
    EXPECT_NE(drawn, draw(&lowByte));
}

Symbol line(double size) {
    Symbol symbol;
    symbol.SymbolType = mapcomponent::LineSymbol;
    symbol.color = rgbColor(255, 0, 0);
    symbol.size = size;
    return symbol;
}

TEST_F(SymbolDrawingTest, LineIsAZigzagOfThreeSegments) {
    const Symbol symbol = line(1);
    const QImage image = draw(&symbol);
    // Drawing a line leaves the box background white.
    EXPECT_EQ(box.backColor(), kWhite);
    // The four corners of the zigzag. Taken in x order, their heights alternate between low and
    // high.
    for (QPointF corner : {QPointF(0.45 * W, 0.3 * H), QPointF(0.55 * W, 0.7 * H),
                           QPointF(0.225 * W, 0.65 * H), QPointF(0.775 * W, 0.35 * H)}) {
        EXPECT_TRUE(colourNear(image, W, H, corner, kRed)) << corner.x() << "," << corner.y();
    }
    // Two points clear of the zigzag stay white.
    EXPECT_EQ(colourAt(image, W, H, {0.2 * W, 0.2 * H}), kWhite);
    EXPECT_EQ(colourAt(image, W, H, {0.8 * W, 0.8 * H}), kWhite);
}

TEST_F(SymbolDrawingTest, LineOfSizeZeroIsOnePixelWide) {
    const Symbol zero = line(0);
    const QImage zeroImage = draw(&zero);
    const Symbol one = line(1);
    const QImage oneImage = draw(&one);
    const Symbol thick = line(3);
    const QImage thickImage = draw(&thick);
    EXPECT_GT(test::countColour(zeroImage, kRed), 0);
    // Size 0 draws exactly the same pixels as size 1.
    EXPECT_EQ(zeroImage, oneImage);
    // Size 3 must give more than twice the red pixels of size 1.
    EXPECT_GT(test::countColour(thickImage, kRed), 2 * test::countColour(oneImage, kRed));
}

TEST_F(SymbolDrawingTest, FillsAndImageLayerBoxes) {
    struct Case {
        const char* name;
        std::optional<Symbol> symbol;
        QColor inside;
    };
    Symbol solid;
    solid.SymbolType = mapcomponent::FillSymbol;
    solid.color = rgbColor(0, 128, 0);
    solid.style = 0;
    Symbol transparent = solid;
    transparent.style = 1;
    const Case cases[] = {
        {"solid fill", solid, QColor(0, 128, 0)},
        {"transparent fill keeps the previous background", transparent, QColor(0, 255, 255)},
        {"image layer", std::nullopt, QColor(255, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run again for each case, so each starts from the cyan background.
        SetUp();
        const QImage image = draw(c.symbol ? &*c.symbol : nullptr);
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), c.inside);
        // The corner pixels are black: all three cases draw the border.
        EXPECT_EQ(image.pixelColor(0, 0), kBlack);
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), kBlack);
    }
}

TEST(cLegendTest, AddEntrySetsTheCaptionOfACheckBoxOrATextBox) {
    test::ensureApplication();
    SymbolBox box;
    QLineEdit text;
    cLegend entry;
    entry.setPicturebox(&box);
    entry.setCheckbox(&text);
    placeTwips(&box, QRectF(0, 0, W, H));
    placeTwips(&text, QRectF(450, 0, 1000, H));
    entry.setLayerName("Roads");
    // With a null map and a null symbol, only the caption is set.
    entry.AddEntry(nullptr, nullptr);
    EXPECT_EQ(text.text(), "Roads");
    EXPECT_EQ(entry.Caption(), "Roads");

    entry.setLeft(200);
    EXPECT_EQ(entry.Left(), 200);
    // Setting Left moves the text to Left + box width + 100: 200 + 350 + 100 = 650.
    EXPECT_EQ(twipsRect(&text).left(), 200 + W + 100);
    entry.setTop(305);
    EXPECT_EQ(entry.Top(), 305);
    // Setting Top moves the box.
    EXPECT_EQ(twipsRect(&box).top(), 305);
}

TEST(GetLayerIndexTest, IgnoresCaseAndAnswersMinusOneForAnUnknownName) {
    test::ensureApplication();
    mapcomponent::Map map;
    test::addFeatureLayer(map, "Rivers");
    test::addFeatureLayer(map, "Roads");  // on top: index 0
    // Lookups ignore case, and unknown names give -1.
    EXPECT_EQ(GetLayerIndex(&map, "roads"), 0);
    EXPECT_EQ(GetLayerIndex(&map, "RIVERS"), 1);
    EXPECT_EQ(GetLayerIndex(&map, "Lakes"), -1);
}

}  // namespace
}  // namespace legend
