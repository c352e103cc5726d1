// How features look: smooth edges unless switched off, and symbol sizes that renderers
// leave open taken from the layer.
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QSet>
#include <QTemporaryDir>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/Renderer.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

// A 200 x 100 pixel map showing x 0..20, y 0..10: ten pixels per unit.
class DrawingQualityTest : public ::testing::Test {
  protected:
    // Three data sets inside the 20 x 10 view: points at (5, 5) and (15, 5), a slanted line and a
    // triangle.
    void SetUp() override {
        test::ensureApplication();
        ASSERT_TRUE(dir_.isValid());
        test::writeShapefile(dir_.path(), "deposits", wkbPoint, {{"KIND", OFTString}},
                             {{"POINT(5 5)", {"gold"}}, {"POINT(15 5)", {"copper"}}});
        test::writeShapefile(dir_.path(), "rivers", wkbLineString, {{"NAME", OFTString}},
                             {{"LINESTRING(1 1,19 8)", {"slant"}}});
        test::writeShapefile(dir_.path(), "tracts", wkbPolygon, {{"NAME", OFTString}},
                             {{"POLYGON((2 1,9 9,17 2,2 1))", {"t"}}});
        connection_.setDatabase(dir_.path());
        ASSERT_TRUE(connection_.connect());
        map_.resize(200, 100);
        map_.setExtent(Rectangle(0, 10, 20, 0));
    }

    // Each added layer draws solid black without outlines, so dark pixels are ink and, when
    // aliased, white paper is the only other colour.
    std::shared_ptr<FeatureLayer> addLayer(const QString& data) {
        auto layer = std::make_shared<FeatureLayer>();
        layer->setName(data);
        layer->setGeoDataset(connection_.findGeoDataset(data));
        layer->symbol().color = rgbColor(0, 0, 0);
        layer->symbol().outline = false;
        map_.Layers().add(layer);
        return layer;
    }

    // Inked pixels along the row through (x, y), left and right of it without a gap.
    int inkedRun(int x, int y) const {
        const QImage& picture = map_.picture();
        // A pixel counts as ink when its grey level is under 128, so a blended edge pixel counts
        // once it is at least half dark.
        auto inked = [&](int px) { return qGray(picture.pixel(px, y)) < 128; };
        // A starting pixel on paper gives 0 rather than a run.
        if (!inked(x)) {
            return 0;
        }
        int left = x, right = x;
        while (left > 0 && inked(left - 1)) {
            --left;
        }
        while (right + 1 < picture.width() && inked(right + 1)) {
            ++right;
        }
        return right - left + 1;
    }

    // Aliased black on white gives exactly 2 distinct colours; any blending adds more.
    int colourCount() const {
        QSet<QRgb> colours;
        const QImage& picture = map_.picture();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                colours.insert(picture.pixel(x, y));
            }
        }
        return int(colours.size());
    }

    QTemporaryDir dir_;
    DataConnection connection_;
    Map map_;
};

TEST_F(DrawingQualityTest, ValueMapMarkersWithoutSizeTakeTheLayersSize) {
    struct Case {
        const char* name;
        double layerSize;
        double rendererSize;  // 0: the renderer gives none, as without a look-up table
        int expected;
    };
    // The cases expect a renderer size to win over the layer's, and kDefaultMarkerSize when
    // neither gives one.
    const Case cases[] = {
        {"layer size", 12, 0, 12},
        {"no size anywhere", 0, 0, int(kDefaultMarkerSize)},
        {"renderer's own size", 12, 4, 4},
    };
    map_.setAntialiased(false);  // whole pixels to count
    auto layer = addLayer("deposits");
    auto renderer = std::make_shared<ValueMapRenderer>();
    renderer->Field = "KIND";
    renderer->SymbolType = MarkerSymbol;
    // One value per deposit kind, so each point gets its own symbol.
    renderer->setValueCount(2);
    renderer->setValue(0, "gold");
    renderer->setValue(1, "copper");
    layer->setRenderer(renderer);
    for (const Case& c : cases) {
        // Both sizes are rewritten before each redraw, so nothing carries from the previous case.
        layer->symbol().size = c.layerSize;
        for (int i = 0; i < 2; ++i) {
            renderer->symbol(i).style = 1;  // squares: their width is their size
            renderer->symbol(i).color = rgbColor(0, 0, 0);
            renderer->symbol(i).size = c.rendererSize;
        }
        map_.Refresh();
        // The square's outline adds a pixel.
        EXPECT_NEAR(inkedRun(50, 50), c.expected + 1, 1) << c.name;
        EXPECT_NEAR(inkedRun(150, 50), c.expected + 1, 1) << c.name;
    }
}

TEST_F(DrawingQualityTest, EdgesAreSmoothUnlessSwitchedOff) {
    struct Case {
        const char* layer;
        int markerStyle;
    };
    // Lines, polygons and two marker styles, each drawn alone after clearing the layers.
    const Case cases[] = {{"rivers", 0}, {"tracts", 0}, {"deposits", 0}, {"deposits", 2}};
    for (const Case& c : cases) {
        map_.Layers().clear();
        auto layer = addLayer(c.layer);
        layer->symbol().size = 15;
        layer->symbol().style = c.markerStyle;
        // Antialiasing must be on by default; it is switched back on at the end of each case so
        // the next starts the same way.
        EXPECT_TRUE(map_.antialiased());
        map_.Refresh();
        EXPECT_GT(colourCount(), 2) << c.layer << " smooth: edge pixels blend";
        map_.setAntialiased(false);
        map_.Refresh();
        EXPECT_EQ(colourCount(), 2) << c.layer << " aliased: ink and paper only";
        map_.setAntialiased(true);
    }
}

}  // namespace
}  // namespace mapcomponent
