/*
 * Checks conversion between twips (1440 per inch) and pixels: at a given resolution, at an assumed
 * 96 dpi without an application, and at the primary screen's logical resolution with one.
 */
#include "platform/ui/Twips.h"

#include "platform/ui/tests/GuiApplication.h"

#include <QScreen>

#include <gtest/gtest.h>

namespace tractview::ui {
namespace {

TEST(Twips, ConvertsAtAGivenResolution) {
    EXPECT_DOUBLE_EQ(twipsToPixels(1440, 96), 96);
    // 1440 / 96 = 15 twips per pixel, so 15 twips is one pixel.
    EXPECT_DOUBLE_EQ(twipsToPixels(15, 96), 1);  // 15 twips per pixel at 96 dpi
    EXPECT_DOUBLE_EQ(twipsToPixels(70, 120), 70.0 * 120 / 1440);
    // At 144 dpi a pixel is 1440 / 144 = 10 twips.
    EXPECT_DOUBLE_EQ(pixelsToTwips(1, 144), 10);
    for (double dpi : {72.0, 96.0, 120.0, 144.0, 192.0}) {
        for (double pixels : {0.0, 1.0, 19.0, 333.5, 4000.0}) {
            EXPECT_NEAR(twipsToPixels(pixelsToTwips(pixels, dpi), dpi), pixels, 1e-9)
                << pixels << " px at " << dpi;
        }
        EXPECT_NEAR(pixelsToTwips(twipsToPixels(290, dpi), dpi), 290, 1e-9) << dpi;
    }
}

TEST(Twips, WithoutAnApplicationAssumes96Dpi) {
    // A plain TEST with no GuiTest fixture, so no application may exist here; each fixture
    // destroys its own in TearDown.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(screenDpi().x, 96);
    EXPECT_EQ(screenDpi().y, 96);
    // 2 pixels at 96 dpi is 2 x 15 = 30 twips.
    EXPECT_DOUBLE_EQ(pixelsToTwipsX(2), 30);
    EXPECT_DOUBLE_EQ(twipsToPixelsY(1440), 96);
}

using TwipsOnScreen = test::GuiTest;

TEST_F(TwipsOnScreen, UsesThePrimaryScreensLogicalResolution) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_DOUBLE_EQ(twipsToPixelsX(1440), screen->logicalDotsPerInchX());
    EXPECT_DOUBLE_EQ(twipsToPixelsY(1440), screen->logicalDotsPerInchY());
}

}  // namespace
}  // namespace tractview::ui
