/*
 * Tests the scale bar from its parts up. NiceTickValue picks tick values; milesPerMapUnit converts
 * map units; the formatters write numbers; layoutScaleBar places ticks and labels; and cScalebar
 * checks its stored values. Drawing tests paint onto a recording surface at 1440 dpi, where one
 * pixel is one twip, and into a PictureBox whose pixels are then read. The ScaleBarOnMap fixture
 * gives the bar a 5 x 2.5 inch map of 10 000 x 5000 metres.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

#include "OutputTestSupport.h"
#include "RecordingPaintDevice.h"
#include "platform/ui/RecordingUiService.h"
#include "viewer/output/PictureBox.h"
#include "viewer/output/ScaleBarLayout.h"
#include "viewer/output/ScaleBarMath.h"
#include "viewer/output/cScalebar.h"

namespace tractview::output {
namespace {

using mapcomponent::Rectangle;
using mapcomponent::rgbColor;
using test::RecordingPaintDevice;

// One pixel is one twip, so recorded positions read as twips.
constexpr int kTwipsDpi = 1440;
// The same 4605 x 525 twips as the picture box used for printing.
const QSize kPrintSurface(4605, 525);

TEST(NiceTickValue, FirstPleasantValueStrictlyAbove) {
    struct Case {
        double target;
        double tick;
    };
    // The result lies strictly above the target: 2 gives 2.5 and 5 gives 10. Zero and negative
    // targets give the smallest value, 0.00001, and anything past 5e10 gives 0.
    const Case cases[] = {
        {0.6214, 1},        {2, 2.5},      {1, 2},   {2.5, 5},        {4.99, 5}, {5, 10},
        {0, 0.00001},       {-3, 0.00001}, {37, 50}, {49.99e9, 5e10}, {5e10, 0}, {1e12, 0},
        {0.00001, 0.00002},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(cScalebar::NiceTickValue(c.target), c.tick) << "target " << c.target;
    }
}

TEST(ScaleBarMath, MilesPerMapUnit) {
    // Degrees give 68.8 miles each, times the cosine of the centre latitude when adjusting: cos 60
    // halves it to 34.4.
    EXPECT_DOUBLE_EQ(milesPerMapUnit("METERS", true, 0, 0), 0.0006213711922);
    EXPECT_DOUBLE_EQ(milesPerMapUnit("FEET", true, 0, 0), 0.00018939394);
    // Centre latitude |top - height / 2|: 62.5 - 2.5 = 60 degrees halves the mile.
    EXPECT_NEAR(milesPerMapUnit("DD", true, 62.5, 5), 34.4, 1e-9);
    // |-57.5 - 2.5| is also 60.
    EXPECT_NEAR(milesPerMapUnit("DD", true, -57.5, 5), 34.4, 1e-9);
    EXPECT_DOUBLE_EQ(milesPerMapUnit("DD", false, 62.5, 5), 68.8);
    // At the pole the latitude stops short of 90, keeping the bar drawable.
    EXPECT_GT(milesPerMapUnit("DD", true, 95, 0), 0);
    EXPECT_LT(milesPerMapUnit("DD", true, 95, 0), 0.001);
    // Unknown or empty units give 0.
    EXPECT_EQ(milesPerMapUnit("", true, 0, 0), 0);
}

TEST(ScaleBarMath, NumberTexts) {
    // The decimals follow the unrounded value: 0.999 is below 1 and gets two decimals, then rounds
    // up to "1.00", while values of 1 and above keep one decimal.
    const std::pair<double, const char*> perInch[] = {
        {0.5, ".50"}, {1.2427, "1.2"}, {0.04, ".04"}, {0.999, "1.00"}, {250, "250.0"}};
    for (const auto& [value, text] : perInch) {
        EXPECT_EQ(formatMilesPerInch(value), text) << value;
    }
    // Trailing zeros and floating-point noise are dropped, as with 0.1 x 3 giving "0.3", and large
    // whole numbers are written without an exponent.
    const std::pair<double, const char*> general[] = {{0, "0"},
                                                      {3, "3"},
                                                      {7.5, "7.5"},
                                                      {0.1 * 3, "0.3"},
                                                      {0.00003, "0.00003"},
                                                      {5e10 * 4, "200000000000"},
                                                      {2.5 * 7, "17.5"}};
    for (const auto& [value, text] : general) {
        EXPECT_EQ(formatGeneral(value), text) << value;
    }
}

TEST(ScaleBarLayout, WorkedExamples) {
    struct Case {
        const char* name;
        double milesPerInch;
        double minTicSpace;
        double width;
        int scaleText;
        double tick;
        double interval;
        long count;
        double startX;
        std::string title;
        std::vector<std::string> labels;
    };
    // For the first case, 1.2427 miles per inch gives a target of 0.62 and a tick of 1. The
    // interval is 1440 / 1.2427 = 1158.7, rounded to 1159, and 4605 / 1159 fits 3 whole intervals.
    // The 3477-twip bar is centred: (4605 - 3477) / 2 = 564. In the second case, 4500 leaves 105 /
    // 2 = 52.5, which becomes 52.
    const Case cases[] = {
        {"10 000 m on 5 inches",
         10000 * 0.0006213711922 / 5,
         0.5,
         4605,
         OneInchEquals,
         1,
         1159,
         3,
         564,
         "One inch = 1.2 miles",
         {"0", "1", "2", "3"}},
        {"target of exactly 2",
         4,
         0.5,
         4605,
         ScaleOfMiles,
         2.5,
         900,
         5,
         52,
         "Scale of Miles",
         {"0", "2.5", "5", "7.5", "10", "12.5"}},
        {"half a mile per inch",
         0.5,
         0.5,
         4605,
         OneInchEquals,
         0.5,
         1440,
         3,
         142,
         "One inch = .50 miles",
         {"0", "0.5", "1", "1.5"}},
        {"interval wider than the surface",
         0.5,
         0.5,
         1000,
         OneInchEquals,
         0.5,
         1440,
         0,
         500,
         "One inch = .50 miles",
         {"0"}},
        {"no title",
         1,
         0.25,
         4605,
         NoScaleText,
         0.5,
         720,
         6,
         142,
         "",
         {"0", "0.5", "1", "1.5", "2", "2.5", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout =
            layoutScaleBar(c.milesPerInch, c.minTicSpace, c.width, 525, c.scaleText);
        ASSERT_TRUE(layout);
        EXPECT_DOUBLE_EQ(layout->tick, c.tick);
        EXPECT_EQ(layout->intervalTwips, c.interval);
        EXPECT_EQ(layout->count, c.count);
        EXPECT_EQ(layout->startX, c.startX);
        EXPECT_EQ(layout->barY, 262);  // 262.5 goes to the even neighbour
        EXPECT_EQ(layout->labelY, 302);
        EXPECT_EQ(layout->title, c.title);
        EXPECT_EQ(layout->labels, c.labels);
    }
}

TEST(ScaleBarLayout, NoBarWithoutMilesPerInch) {
    // Zero, NaN and infinite scales give no layout, nor does a scale whose tick comes back as 0.
    EXPECT_FALSE(layoutScaleBar(0, 0.5, 4605, 525, 1));
    EXPECT_FALSE(layoutScaleBar(std::nan(""), 0.5, 4605, 525, 1));
    EXPECT_FALSE(layoutScaleBar(std::numeric_limits<double>::infinity(), 0.5, 4605, 525, 1));
    // A tick beyond the last pleasant value is 0: an interval of no length.
    EXPECT_FALSE(layoutScaleBar(1e12, 0.5, 4605, 525, 1));
}

TEST(ScaleBarLayout, LabelPlacement) {
    const auto layout = layoutScaleBar(10000 * 0.0006213711922 / 5, 0.5, 4605, 525, 1);
    ASSERT_TRUE(layout);
    // The first label is left-aligned at the bar's start, the middle ones are centred on their
    // ticks (564 + 1159 - 50 = 1673), and the last ends at the bar's end.
    EXPECT_EQ(layout->labelLeft(0, 100), 564);               // starts at the bar's start
    EXPECT_EQ(layout->labelLeft(1, 100), 564 + 1159 - 50);   // centred on its tick
    EXPECT_EQ(layout->labelLeft(3, 100), 564 + 3477 - 100);  // ends at the bar's end
}

TEST(cScalebar, StoredValueRules) {
    cScalebar bar;
    EXPECT_FLOAT_EQ(bar.MinTicSpace(), 0.25f);
    EXPECT_TRUE(bar.AdjustForLatitude());
    EXPECT_EQ(bar.BarColor1(), rgbColor(0, 0, 0));
    EXPECT_EQ(bar.BarColor2(), rgbColor(255, 0, 0));
    EXPECT_EQ(bar.TextColor(), rgbColor(0, 0, 0));
    EXPECT_EQ(bar.BarWidth(), 4);
    EXPECT_EQ(bar.ScaleText(), 1);
    EXPECT_EQ(bar.mapUnits(), "");

    // Widths below 1 are stored as 1, and scale-text values outside 0..2 are stored as 1.
    const std::pair<int, int> barWidths[] = {{0, 1}, {-7, 1}, {1, 1}, {9, 9}};
    for (const auto& [given, stored] : barWidths) {
        bar.setBarWidth(std::int16_t(given));
        EXPECT_EQ(bar.BarWidth(), stored) << given;
    }
    const std::pair<int, int> scaleTexts[] = {{-1, 1}, {0, 0}, {2, 2}, {3, 1}, {1, 1}};
    for (const auto& [given, stored] : scaleTexts) {
        bar.setScaleText(std::int16_t(given));
        EXPECT_EQ(bar.ScaleText(), stored) << given;
    }
    bar.setOrientation(5);
    EXPECT_EQ(bar.Orientation(), 5);
}

TEST(cScalebar, MapUnitsAreCheckedInUpperCase) {
    ui::RecordingUiService ui;
    ui::ScopedUiService installed(ui);
    cScalebar bar;
    // The check ignores case, and the value is kept as given.
    for (const char* units : {"meters", "Dd", "FEET"}) {
        bar.setMapUnits(units);
        EXPECT_EQ(bar.mapUnits(), units);
    }
    EXPECT_TRUE(ui.calls().empty());

    ui.answerMessage(ui::Answer::Ok);
    // The message comes first and then the throw; the previous units stay in place.
    EXPECT_THROW(bar.setMapUnits("KILOMETERS"), InvalidMapUnits);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, "Invalid MapUnits value. Supported Units: METERS, DD, FEET");
    EXPECT_EQ(bar.mapUnits(), "FEET");
}

class ScaleBarOnMap : public ::testing::Test {
  protected:
    void SetUp() override {
        map_ = test::makeMap(7200, 3600, Rectangle(0, 5000, 10000, 0));
        // Only whole pixels are possible, so the map must come out at exactly 7200 twips for the
        // miles per inch below to hold.
        ASSERT_DOUBLE_EQ(map_->widthTwips(), 7200)
            << "the screen's resolution gives no whole twips";
        bar_.setMap(map_.get());
        // Any paint device can serve as the bar's surface; this one records what is drawn.
        bar_.setPicturebox(&device_);
        bar_.setMinTicSpace(0.5f);
        bar_.setMapUnits("METERS");
    }

    std::unique_ptr<mapcomponent::Map> map_;
    RecordingPaintDevice device_{kPrintSurface, kTwipsDpi};
    cScalebar bar_;
};

TEST_F(ScaleBarOnMap, MilesPerInchOfTheDisplay) {
    // 10 000 m x 0.000621 miles per metre over 5 inches is about 1.2427 miles per inch.
    EXPECT_NEAR(bar_.MilesPerInch(), 1.2427, 1e-4);
    // Decimal degrees at a centre latitude of 60: 10 degrees across 5 inches.
    map_->setExtent(Rectangle(-150, 62.5, -140, 57.5));
    bar_.setMapUnits("DD");
    EXPECT_NEAR(bar_.MilesPerInch(), 10 * 34.4 / 5, 1e-9);
    bar_.setAdjustForLatitude(false);
    EXPECT_NEAR(bar_.MilesPerInch(), 10 * 68.8 / 5, 1e-9);
}

TEST_F(ScaleBarOnMap, DrawsTheWorkedExample) {
    bar_.setBarColor1(rgbColor(10, 20, 30));
    bar_.setBarColor2(rgbColor(200, 100, 50));
    bar_.setTextColor(rgbColor(0, 0, 255));
    bar_.DrawScaleBar();

    // Three intervals in colour 1, colour 2 and colour 1 again, each 4 device pixels wide from the
    // default bar width.
    ASSERT_EQ(device_.lines.size(), 3u);
    const QColor colors[] = {QColor(10, 20, 30), QColor(200, 100, 50), QColor(10, 20, 30)};
    for (int i = 0; i < 3; ++i) {
        const test::RecordedLine& line = device_.lines[std::size_t(i)];
        EXPECT_EQ(line.line, QLineF(564 + 1159 * i, 262, 564 + 1159 * (i + 1), 262)) << i;
        EXPECT_EQ(line.color, colors[i]) << i;
        EXPECT_DOUBLE_EQ(line.width, 4);
    }

    const auto title = device_.textsEqualTo("One inch = 1.2 miles");
    ASSERT_EQ(title.size(), 1u);
    // The title is centred on the surface's width.
    EXPECT_NEAR(title[0].baseline.x() + title[0].width / 2, 4605 / 2.0, 1);
    EXPECT_EQ(title[0].color, QColor(0, 0, 255));

    for (const char* label : {"0", "1", "2", "3"}) {
        const auto found = device_.textsEqualTo(label);
        ASSERT_EQ(found.size(), 1u) << label;
        EXPECT_EQ(found[0].color, QColor(0, 0, 255)) << "labels take the title's colour";
        EXPECT_GT(found[0].baseline.y(), 302) << "printed below the labels' top";
    }
    EXPECT_NEAR(device_.textsEqualTo("0")[0].baseline.x(), 564, 0.01);
    const auto one = device_.textsEqualTo("1")[0];
    EXPECT_NEAR(one.baseline.x() + one.width / 2, 564 + 1159, 0.01);
    const auto three = device_.textsEqualTo("3")[0];
    EXPECT_NEAR(three.baseline.x() + three.width, 564 + 3477, 0.01);
}

TEST_F(ScaleBarOnMap, LabelsKeepTheSurfaceColourWithoutTitle) {
    // Without a title, the labels keep the default black instead of TextColor.
    bar_.setScaleText(NoScaleText);
    bar_.setTextColor(rgbColor(0, 0, 255));
    bar_.DrawScaleBar();
    EXPECT_EQ(device_.texts.size(), 4u);
    for (const test::RecordedText& text : device_.texts) {
        EXPECT_EQ(text.color, QColor(Qt::black)) << text.text.toStdString();
    }
}

TEST_F(ScaleBarOnMap, IntervalWiderThanTheSurface) {
    RecordingPaintDevice narrow(QSize(1000, 525), kTwipsDpi);
    bar_.setPicturebox(&narrow);
    // The extent's width gives 2.5 miles over the 5-inch map, 0.5 miles per inch, and its height
    // keeps the 2:1 shape. The 1440-twip interval is wider than the 1000-twip surface, so only the
    // title and a centred "0" are drawn.
    map_->setExtent(Rectangle(0, 0.5 * 1609.344 * 2.5, 5 * 0.5 / 0.0006213711922, 0));
    ASSERT_NEAR(bar_.MilesPerInch(), 0.5, 1e-6);
    bar_.DrawScaleBar();
    EXPECT_TRUE(narrow.lines.empty());
    EXPECT_EQ(narrow.textsEqualTo("One inch = .50 miles").size(), 1u);
    const auto zero = narrow.textsEqualTo("0");
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NEAR(zero[0].baseline.x(), 500, 0.01);
    EXPECT_EQ(narrow.texts.size(), 2u);
}

TEST_F(ScaleBarOnMap, NothingDrawnWithoutUnitsOrMap) {
    cScalebar unset;
    unset.setMap(map_.get());
    unset.setPicturebox(&device_);
    unset.DrawScaleBar();  // no units: no miles per inch
    EXPECT_EQ(device_.paintings, 0);

    map_.reset();  // the map goes away before the bar
    bar_.DrawScaleBar();
    // With the map gone, the scale falls to 0 and nothing is painted.
    EXPECT_EQ(bar_.MilesPerInch(), 0);
    EXPECT_EQ(device_.paintings, 0);
}

TEST_F(ScaleBarOnMap, PictureBoxKeepsTheDrawing) {
    PictureBox box;
    box.resizeTwips(4605, 525);
    box.setBackColor(Qt::black);
    bar_.setPicturebox(&box);
    bar_.setBarColor1(rgbColor(140, 130, 91));
    bar_.setBarColor2(rgbColor(198, 191, 166));
    bar_.DrawScaleBar();

    const QImage& picture = box.picture();
    // The box's twips per pixel turn twip positions into pixels of its picture.
    const double tpp = box.twipsPerPixelX();
    auto pixelAt = [&](double xTwips, double yTwips) {
        return picture.pixelColor(int(xTwips / tpp), int(yTwips / box.twipsPerPixelY()));
    };
    // The middles of the first and second intervals show the two bar colours; x 200 lies before
    // the bar's start at 564, and y 100 lies above the bar.
    EXPECT_EQ(pixelAt(564 + 1159 * 0.5, 262), QColor(140, 130, 91));
    EXPECT_EQ(pixelAt(564 + 1159 * 1.5, 262), QColor(198, 191, 166));
    EXPECT_EQ(pixelAt(200, 262), QColor(Qt::black)) << "left of the bar is background";
    EXPECT_EQ(pixelAt(564 + 1159 * 0.5, 100), QColor(Qt::black));
}

}  // namespace
}  // namespace tractview::output
