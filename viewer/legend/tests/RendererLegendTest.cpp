/*
 * Tests frmRlegend on a one-layer map named "Tracts". It checks the labels and symbols the window
 * lists for class-breaks and value-map renderers, the vertical spacing of its entries, and how a
 * window with nothing to list closes itself. Each symbol gets a distinct solid colour, so the
 * centre pixel of an entry's box shows which symbol was drawn there.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "viewer/legend/SymbolBox.h"
#include "viewer/legend/frmRlegend.h"
#include "viewer/legend/tests/TestSupport.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/Renderer.h"

namespace legend {
namespace {

using mapcomponent::rgbColor;

// Solid fills of clearly different colours, so each entry's box shows whose symbol it is.
const QColor kColours[] = {QColor(200, 0, 0), QColor(0, 160, 0), QColor(0, 0, 220),
                           QColor(230, 200, 0), QColor(120, 0, 160)};

// Style 0 is a solid fill, so the centre of the box takes the symbol's colour.
void paintSymbol(mapcomponent::Symbol& symbol, int i) {
    symbol.SymbolType = mapcomponent::FillSymbol;
    symbol.style = 0;
    symbol.color = rgbColor(kColours[i].red(), kColours[i].green(), kColours[i].blue());
}

class RendererLegendTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureApplication(); }

    // Opens the window for a layer "Tracts" drawn by renderer.
    std::unique_ptr<frmRlegend> open(std::shared_ptr<mapcomponent::Renderer> renderer) {
        auto& layer = test::addFeatureLayer(map, "Tracts");
        layer.setRenderer(std::move(renderer));
        // The layer and the map are set before show because Load runs from the first showEvent.
        auto window = std::make_unique<frmRlegend>();
        window->theMapLayer = map.Layers().item(0);
        window->f_mapMain = &map;
        window->show();
        return window;
    }

    QStringList labels(const frmRlegend& window) {
        QStringList list;
        for (int k = 1; k <= window.entryCount(); ++k)
            list << window.txtLegend(k)->text();
        return list;
    }

    QColor boxColour(const frmRlegend& window, int k) {
        const QImage image = window.picLegend(k)->rendered();
        // Centre pixel of the entry's rendered box.
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    test::ApplicationFirst application;
    mapcomponent::Map map;
};

struct BreaksCase {
    std::vector<double> breaks;
    QStringList labels;
};

class ClassBreaksLegendTest : public RendererLegendTest,
                              public ::testing::WithParamInterface<BreaksCase> {};

TEST_P(ClassBreaksLegendTest, ListsEachBreakWithItsPrefixAndSymbol) {
    auto renderer = std::make_shared<mapcomponent::ClassBreaksRenderer>();
    const BreaksCase& c = GetParam();
    // Breaks and symbols are all set before the window opens, since it reads the renderer only
    // once.
    renderer->setBreakCount(int(c.breaks.size()));
    for (int i = 0; i < int(c.breaks.size()); ++i)
        renderer->setBreak(i, c.breaks[i]);
    for (int i = 0; i <= int(c.breaks.size()); ++i)
        paintSymbol(renderer->symbol(i), i);

    const auto window = open(renderer);
    EXPECT_EQ(window->windowTitle(), "Tracts Legend");
    EXPECT_EQ(window->rendererKind(), "Class breaks");
    EXPECT_EQ(labels(*window), c.labels);
    // Symbols 0 to n - 1: the class above the last break is not listed.
    for (int k = 1; k <= window->entryCount(); ++k)
        EXPECT_EQ(boxColour(*window, k), kColours[k - 1]) << "entry " << k;
    // Items were listed, so the timer never started.
    EXPECT_FALSE(window->Timer1()->isActive());
}

INSTANTIATE_TEST_SUITE_P(Breaks, ClassBreaksLegendTest,
                         ::testing::Values(BreaksCase{{10, 20, 30}, {"<= 10", "< 20", ">= 30"}},
                                           BreaksCase{{5}, {">= 5"}},
                                           BreaksCase{{0.25, 1.5, 2, 1000000},
                                                      {"<= 0.25", "< 1.5", "< 2", ">= 1000000"}}));

TEST_F(RendererLegendTest, ValueMapSkipsEmptyValuesAndKeepsEachValuesSymbol) {
    auto renderer = std::make_shared<mapcomponent::ValueMapRenderer>();
    renderer->setValueCount(3);
    // Index 1 is empty and is skipped, leaving "A" and "C".
    const QString values[] = {"A", "", "C"};
    for (int i = 0; i < 3; ++i) {
        renderer->setValue(i, values[i]);
        paintSymbol(renderer->symbol(i), i);
    }
    const auto window = open(renderer);
    EXPECT_EQ(window->rendererKind(), "Value map");
    EXPECT_EQ(labels(*window), QStringList({"A", "C"}));
    EXPECT_EQ(boxColour(*window, 1), kColours[0]);
    // Entry 2 shows symbol 2, so the symbols follow the value index, not the entry number.
    EXPECT_EQ(boxColour(*window, 2), kColours[2]);
}

TEST_F(RendererLegendTest, EntriesStand305TwipsApartAndTheScrollableHeightGrows405PerEntry) {
    auto renderer = std::make_shared<mapcomponent::ClassBreaksRenderer>();
    // Only the placement is checked here, so no break values or symbols are set.
    renderer->setBreakCount(3);
    const auto window = open(renderer);
    ASSERT_EQ(window->entryCount(), 3);
    // Tops are read from the text fields: 15, then 15 + 255 + 50 = 320, then 625. The height is 3
    // × (255 + 150) = 1215.
    EXPECT_EQ(window->entryTop(1), 15);
    EXPECT_EQ(window->entryTop(2), 320);
    EXPECT_EQ(window->entryTop(3), 625);
    EXPECT_EQ(window->scrollableHeight(), 1215);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_TRUE(window->picLegend(k)->isVisible());
        EXPECT_TRUE(window->txtLegend(k)->isReadOnly());
    }
}

TEST_F(RendererLegendTest, AWindowWithNothingToListClosesOnItsTimersFirstTick) {
    // First a layer drawn by a label renderer, then a window with no layer at all.
    for (const bool labelRenderer : {true, false}) {
        SCOPED_TRACE(labelRenderer ? "label renderer" : "no layer");
        std::unique_ptr<frmRlegend> window;
        if (labelRenderer) {
            window = open(std::make_shared<mapcomponent::LabelRenderer>());
        } else {
            window = std::make_unique<frmRlegend>();
            window->show();
        }
        EXPECT_EQ(window->rendererKind(), "");
        EXPECT_EQ(window->entryCount(), 1);
        // Started by Load during show, with the 15 ms interval set in the constructor.
        ASSERT_TRUE(window->Timer1()->isActive());
        EXPECT_EQ(window->Timer1()->interval(), 15);
        EXPECT_TRUE(window->isVisible());
        // Called directly instead of waiting for the tick.
        window->Timer1_Timer();
        EXPECT_FALSE(window->Timer1()->isActive());
        EXPECT_FALSE(window->isVisible());
    }
}

}  // namespace
}  // namespace legend
