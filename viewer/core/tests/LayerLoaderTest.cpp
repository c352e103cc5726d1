// Loading a map's layers: every kind of drawing a row can ask for, and every
// way a layer can fail to load.
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <fstream>

#include "platform/projectdb/Database.h"
#include "viewer/core/LayerLoader.h"
#include "viewer/core/LayerSource.h"
#include "viewer/core/ProgramState.h"
#include "viewer/core/ProjectFile.h"
#include "viewer/core/tests/ProjectFixture.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/LayerList.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::core::test {
namespace {

using mapcomponent::ClassBreaksRenderer;
using mapcomponent::FeatureLayer;
using mapcomponent::LabelRenderer;
using mapcomponent::ValueMapRenderer;

// One map with two views. SetUp makes view 1 the default, and view 2 is used only where a test
// adds its own ViewLayer row.
constexpr const char* kOneMap = R"sql(
INSERT INTO MapInfo VALUES (1, 'Map', NULL, 1, 1);
INSERT INTO ViewInfo VALUES (1, 'A', NULL, 0, 1, 1), (2, 'B', NULL, 0, 1, 2);
)sql";

class LayerLoaderTest : public ProjectTest {
  protected:
    // map_ carries the map's id, name and default view into LoadMapLayers. CoordSys stays empty
    // unless a test sets it.
    void SetUp() override {
        ProjectTest::SetUp();
        writeData();
        map_.MapId = 1;
        map_.MapName = "Map";
        map_.DefaultViewId = 1;
    }

    // Loads map 1 of a database with the given LayerInfo rows, each used by view 1.
    bool load(const std::string& layerRows, const std::string& extra = {}) {
        // The SELECT links every LayerInfo row to view 1, so a test lists only its layers. The
        // database is written and opened afresh on each call, and complete tells whether every
        // layer loaded.
        std::string sql = std::string(kSchema) + kOneMap + layerRows + extra;
        sql += "INSERT INTO ViewLayer SELECT 1, LayerId, 1 FROM LayerInfo;";
        makeDatabase(sql);
        db_ = std::make_unique<projectdb::Database>(dir() + "/project.db");
        result_ = LoadMapLayers(*db_, map_, layers_, storedDir(), themes_, options_);
        return result_.complete;
    }

    // Gives only the message texts, in the order loading reported them.
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const LoadMessage& m : result_.messages) {
            texts.push_back(m.text);
        }
        return texts;
    }

    FeatureLayer& feature(const char* name) {
        auto layer = layers_.item(name);
        EXPECT_NE(layer, nullptr) << name;
        return *layer->asFeatureLayer();
    }

    // Loading shows nothing itself: its one message is returned.
    std::string onlyMessage() {
        EXPECT_TRUE(ui_.calls().empty());
        const auto texts = messageTexts();
        EXPECT_EQ(texts.size(), 1u);
        return texts.empty() ? std::string() : texts.back();
    }

    std::unique_ptr<projectdb::Database> db_;
    cMapInfo map_;
    mapcomponent::LayerList layers_;
    ThemeCollection themes_;
    LayerLoadOptions options_;
    LayerLoadResult result_;
};

// Marker fills every single-symbol and theme field. Line, Fill and Text take SymbolType 1 to 3.
// Nulls has only the required columns, which checks the defaults.
TEST_F(LayerLoaderTest, SingleSymbolsOfEveryKind) {
    ASSERT_TRUE(load(
        layerInsert(1, "Marker", 1, "pts.shp", 0,
                    "Symbolcolor, SymbolSize, SymbolStyle, symbolrotation, symbolfont, "
                    "SymbolCharIndex, IdField, LabelField, HotLinkField, Html, InsetLayer, "
                    "MaxScaleFactor, MinScaleFactor",
                    "255, 7, 4, 45, 'DejaVu Sans', 65, 'ID', 'KIND', 'PHOTO', 'p.html', 1, 0.5, "
                    "NULL") +
        layerInsert(2, "Line", 2, "lines.shp", 1, "Symbolcolor, SymbolSize, SymbolStyle",
                    "65280, 3, 2") +
        layerInsert(3, "Fill", 3, "polys.shp", 2, "Symbolcolor, SymbolStyle, OutlineColor",
                    "16711680, 6, 255") +
        layerInsert(4, "Text", 4, "polys.shp", 3, "Symbolcolor, SymbolBold, TextSizeFactor",
                    "128, 1, NULL") +
        layerInsert(5, "Nulls", 5, "polys.shp", 2)));
    EXPECT_TRUE(ui_.calls().empty());
    ASSERT_EQ(layers_.count(), 5);
    EXPECT_EQ(layers_.item(0)->Name(), "Nulls");  // the last loaded draws on top

    const auto& marker = feature("Marker").symbol();
    EXPECT_EQ(marker.SymbolType, 0);
    EXPECT_EQ(marker.color, 255u);
    EXPECT_EQ(marker.size, 7);
    EXPECT_EQ(marker.style, 4);
    EXPECT_EQ(marker.rotation, 45);
    EXPECT_EQ(marker.font.family(), "DejaVu Sans");
    EXPECT_EQ(marker.characterIndex, 65);
    const auto& line = feature("Line").symbol();
    EXPECT_EQ(line.SymbolType, 1);
    EXPECT_EQ(line.color, 65280u);
    EXPECT_EQ(line.size, 3);
    EXPECT_EQ(line.style, 2);
    const auto& fill = feature("Fill").symbol();
    EXPECT_EQ(fill.SymbolType, 2);
    EXPECT_EQ(fill.style, 6);
    EXPECT_EQ(fill.outlineColor, 255u);
    EXPECT_EQ(feature("Nulls").symbol().color, 0u);  // null colour is black

    // SymbolType 3 gives the layer a label renderer. With no RenderFieldName its field is "Text",
    // and the font is Arial. SymbolBold makes the font bold, and a null TextSizeFactor gives 8
    // points.
    const auto text = std::dynamic_pointer_cast<LabelRenderer>(feature("Text").RENDERER());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Field, "Text");
    EXPECT_EQ(text->symbol().font.family(), "Arial");
    EXPECT_TRUE(text->symbol().font.bold());
    EXPECT_EQ(text->symbol().font.pointSizeF(), 8);
    EXPECT_EQ(text->symbol().color, 128u);

    // Themes are found by name whatever the case, as "marker" finds Marker. Database is the stored
    // data folder, and the data set name loses ".shp". A null MinScaleFactor becomes 0.001, and a
    // row with no MaxScaleFactor gets 1.0. The layer id is kept as text.
    const ThemePtr theme = themes_.item("marker");
    EXPECT_EQ(theme->Database, storedDir() + "data");
    EXPECT_EQ(theme->GeodatasetNm, "pts");
    EXPECT_EQ(theme->idFieldNm, "ID");
    EXPECT_EQ(theme->HotLinkField, "PHOTO");
    EXPECT_EQ(theme->Html, "p.html");
    EXPECT_EQ(theme->MaxScaleFactor, 0.5f);
    EXPECT_EQ(theme->MinScaleFactor, 0.001f);
    EXPECT_EQ(theme->LayerId, "1");
    EXPECT_TRUE(theme->Visible);
    EXPECT_EQ(themes_.item("Nulls")->MaxScaleFactor, 1.0f);
    ASSERT_EQ(map_.colInsetLayers.size(), 1u);
    EXPECT_EQ(map_.colInsetLayers[0]->Name(), "Marker");
}

// The extra SQL builds KindColors, a lookup table that lists b before a, each with its own colour
// and style.
TEST_F(LayerLoaderTest, LabelsValueMapsAndClassBreaks) {
    ASSERT_TRUE(load(
        layerInsert(1, "Labels", 1, "polys.shp", 2,
                    "LabelRendered, RenderFieldName, Symbolcolor, SymbolBold, TextSizeFactor",
                    "1, 'VAL', 42, 0, 12") +
            layerInsert(2, "Kinds", 2, "pts.shp", 0,
                        "ValueMapRendered, RenderFieldName, SymbolSize, SymbolStyle",
                        "1, 'KIND', 5, 2") +
            layerInsert(3, "Lut", 3, "pts.shp", 0,
                        "ValueMapRendered, ValueMapLut, RenderFieldName, SymbolSize, SymbolStyle",
                        "1, 'KindColors', 'KIND', 9, 0") +
            layerInsert(4, "PointClasses", 4, "pts.shp", 0,
                        "ClassBreakRendered, RenderFieldName, NumBreaks", "1, 'VAL', 4") +
            layerInsert(5, "PolyClasses", 5, "polys.shp", 2,
                        "ClassBreakRendered, RenderFieldName, NumBreaks", "1, 'VAL', 4"),
        "CREATE TABLE KindColors (color INTEGER, KIND TEXT, Style INTEGER);"
        "INSERT INTO KindColors VALUES (255, 'b', 3), (65280, 'a', 1);"));
    EXPECT_TRUE(ui_.calls().empty());

    const auto labels = std::dynamic_pointer_cast<LabelRenderer>(feature("Labels").RENDERER());
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->Field, "VAL");
    EXPECT_EQ(labels->symbol().font.pointSizeF(), 12);
    EXPECT_EQ(labels->symbol().color, 42u);
    EXPECT_TRUE(themes_.item("Labels")->LabelRendered);
    EXPECT_EQ(themes_.item("Labels")->TextSizeFactor, 12);
    EXPECT_EQ(feature("Labels").symbol().SymbolType, 2);  // single symbol set first

    const auto kinds = std::dynamic_pointer_cast<ValueMapRenderer>(feature("Kinds").RENDERER());
    ASSERT_NE(kinds, nullptr);
    ASSERT_EQ(kinds->ValueCount(), 2);  // first-seen order
    EXPECT_EQ(kinds->Value(0), "a");
    EXPECT_EQ(kinds->Value(1), "b");
    EXPECT_EQ(kinds->SymbolType, 0);
    EXPECT_EQ(kinds->symbol(1).style, 2);

    // With ValueMapLut, the values, colours and styles come from the lookup table in its row
    // order. The size comes from the layer row's SymbolSize of 9, and the symbols get no outline.
    const auto lut = std::dynamic_pointer_cast<ValueMapRenderer>(feature("Lut").RENDERER());
    ASSERT_NE(lut, nullptr);
    ASSERT_EQ(lut->ValueCount(), 2);  // the table's order
    EXPECT_EQ(lut->Value(0), "b");
    EXPECT_EQ(lut->symbol(0).color, 255u);
    EXPECT_EQ(lut->symbol(0).style, 3);
    EXPECT_EQ(lut->symbol(0).size, 9);
    EXPECT_FALSE(lut->symbol(0).outline);

    // The four breaks match what pointBreaks(10, 30, 4) gives. There are five symbols, one per
    // class, sized from 6 up to 14.
    const auto points =
        std::dynamic_pointer_cast<ClassBreaksRenderer>(feature("PointClasses").RENDERER());
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->BreakCount(), 4);
    EXPECT_EQ(points->Break(0), 5);
    EXPECT_EQ(points->Break(3), 20);
    EXPECT_EQ(points->symbol(0).size, 6);
    EXPECT_EQ(points->symbol(4).size, 14);

    // 10, 20, 30: mean 20, deviation 8.16; all values within one deviation.
    const auto polys =
        std::dynamic_pointer_cast<ClassBreaksRenderer>(feature("PolyClasses").RENDERER());
    // Population deviation of 10, 20 and 30 is sqrt((100 + 0 + 100) / 3) = 8.165, so the breaks
    // are 11.835, 20 and 28.165. The four symbols run from yellow to blue.
    ASSERT_NE(polys, nullptr);
    EXPECT_EQ(polys->SymbolType, 2);
    ASSERT_EQ(polys->BreakCount(), 3);
    EXPECT_NEAR(polys->Break(0), 20 - 8.16497, 1e-4);
    EXPECT_EQ(polys->Break(1), 20);
    EXPECT_EQ(polys->symbol(0).color, mapcomponent::rgbColor(255, 255, 0));
    EXPECT_EQ(polys->symbol(3).color, mapcomponent::rgbColor(0, 0, 255));
}

// Fill is linked to view 2 as well as view 1 but is still one layer. Relief, loaded first, sits at
// index 1 as an image layer and is the only inset layer.
TEST_F(LayerLoaderTest, ImageLayersAndLayersSharedByViewsLoadOnce) {
    ASSERT_TRUE(load(layerInsert(1, "Relief", 1, "img.tif", 4, "InsetLayer", "1") +
                         layerInsert(2, "Fill", 2, "polys.shp", 2),
                     "INSERT INTO ViewLayer VALUES (2, 2, 1);"));
    ASSERT_EQ(layers_.count(), 2);
    EXPECT_EQ(layers_.item(1)->LayerType(), 1);
    EXPECT_TRUE(themes_.item("Relief")->IsImage);
    EXPECT_EQ(map_.colInsetLayers.size(), 1u);
}

// A lookup table of 201 rows loads, and one of 202 rows stops loading. Each round deletes the
// database and clears the layers and themes, so after the loop only the 202-row run's message and
// its empty layer list remain.
TEST_F(LayerLoaderTest, LookupTablesHoldAtMost201Rows) {
    for (const int rows : {201, 202}) {
        std::string lut = "CREATE TABLE Big (color INTEGER, KIND TEXT, Style INTEGER);";
        for (int i = 0; i < rows; ++i) {
            lut += "INSERT INTO Big VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i) +
                   "', 0);";
        }
        std::filesystem::remove(dir() + "/project.db");
        layers_.clear();
        themes_.clear();
        const bool loaded = load(
            layerInsert(1, "Big", 1, "pts.shp", 0,
                        "ValueMapRendered, ValueMapLut, RenderFieldName, SymbolSize, SymbolStyle",
                        "1, 'Big', 'KIND', 4, 0"),
            lut);
        EXPECT_EQ(loaded, rows == 201) << rows;
    }
    EXPECT_EQ(onlyMessage(), "Error Handler reports: 9\r\nSubscript out of range\r\nFor layer Big");
    EXPECT_EQ(layers_.count(), 0);
}

// Each case loads a good Fill layer first and the failing row second. Loading stops at the second
// row, its messages carry its layer name, and Fill stays. A missing image gives two messages.
// Upper's ".SHP" is not stripped, so ".shp" is added again. The second Fill repeats a name already
// held. NullSize asks for a value map with no SymbolSize.
TEST_F(LayerLoaderTest, EachFailureStopsLoadingWithItsMessage) {
    // Paths in messages take this system's form, never a mix of / and \\.
    const std::string data = dir() + "/data";
    std::ofstream(dir() + "/data/broken.shp") << "not a shapefile";
    struct Case {
        std::string layer;
        std::string row;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"Gone",
         layerInsert(9, "Gone", 9, "gone.tif", 4),
         {"Dir check reports image file does not exist",
          "Can not find layer " + data + "/gone.tif"}},
        {"NoFolder",
         "INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, "
         "SymbolType) VALUES (9, 'NoFolder', 9, 'pts.shp', 'nowhere', 0);",
         {"Data connection failed: " + dir() + "/nowhere Layer: NoFolder"}},
        {"NoDrawings",
         "INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, "
         "SymbolType) VALUES (9, 'NoDrawings', 9, 'site.dxf', '[CADLine]nowhere', 1);",
         {"Data connection failed: [CADLine]" + dir() + "/nowhere Layer: NoDrawings"}},
        {"Upper",
         layerInsert(9, "Upper", 9, "pts.SHP", 0),
         {"FileExists check failed: " + data + "/pts.SHP.shp"}},
        {"Broken",
         layerInsert(9, "Broken", 9, "broken.shp", 0),
         {"FindGeoDataSet failed: " + data + "/broken.shp"}},
        {"Fill",
         layerInsert(9, "Fill", 9, "polys.shp", 2),
         {"Error Handler reports: 457\r\nThis key is already associated with an element of "
          "this collection\r\nFor layer Fill"}},
        {"NullSize",
         layerInsert(9, "NullSize", 9, "pts.shp", 0, "ValueMapRendered, RenderFieldName",
                     "1, 'KIND'"),
         {"Error Handler reports: 94\r\nInvalid use of Null\r\nFor layer NullSize"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir() + "/project.db");
        layers_.clear();
        themes_.clear();
        EXPECT_FALSE(load(layerInsert(1, "Fill", 1, "polys.shp", 2) + c.row)) << c.row;
        EXPECT_EQ(messageTexts(), c.messages);
        for (const LoadMessage& m : result_.messages) {
            EXPECT_EQ(m.layer, c.layer) << m.text;
        }
        EXPECT_EQ(layers_.count(), 1) << "the layer before the failing one stays";
    }
}

// Denver is placed in Conus Albers metres for the square and in degrees for Geo's point. The map
// takes the map row's system if one is set, otherwise the first known layer system, and other
// layers are converted into it. Once the map has a system, a layer without one is drawn as it is,
// with a warning. When no system exists anywhere, nothing is warned and the map's system has no
// name.
TEST_F(LayerLoaderTest, LayersInOtherSystemsAreReadInTheMapsSystem) {
    using mapcomponent::test::conusAlbers;
    using mapcomponent::test::writeShapefile;
    const QString data = QString::fromStdString(dir() + "/data");
    const mapcomponent::Point denver = conusAlbers(-105, 40);
    const QString square = QString("POLYGON((%1 %2,%3 %2,%3 %4,%1 %4,%1 %2))")
                               .arg(denver.X - 1000, 0, 'f')
                               .arg(denver.Y - 1000, 0, 'f')
                               .arg(denver.X + 1000, 0, 'f')
                               .arg(denver.Y + 1000, 0, 'f');
    writeShapefile(data, "albers", wkbPolygon, {{"NAME", OFTString}}, {{square, {"Denver"}}},
                   "EPSG:5070");
    writeShapefile(data, "geo", wkbPoint, {{"NAME", OFTString}}, {{"POINT(-105 40)", {"Denver"}}},
                   "EPSG:4326");
    mapcomponent::test::writeGeographicImage(data + "/relief.tif");
    const std::string albers = layerInsert(1, "Albers", 1, "albers.shp", 2);
    const std::string geo = layerInsert(2, "Geo", 2, "geo.shp", 0);
    const std::string relief = layerInsert(3, "Relief", 3, "relief.tif", 4);
    const std::string plain = layerInsert(4, "Plain", 4, "pts.shp", 0);
    // These two rows put the same layers in another display order. A layer with no system loading
    // first is then shown not to fix the map's system.
    const std::string plainFirst = layerInsert(4, "Plain", 0, "pts.shp", 0);
    const std::string albersLast = layerInsert(1, "Albers", 5, "albers.shp", 2);
    const std::string unknown =
        "Coordinate system unknown: " + dir() + "/data/pts.shp (layer Plain is drawn as it is)";
    struct Case {
        const char* name;
        std::string rows;
        std::string coordSys;    // the map row's
        const char* systemName;  // the map's, once loaded
        bool inMetres;           // where Geo's point lands
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"first layer's system",
         albers + geo + relief + plain,
         "",
         "NAD83 / Conus Albers",
         true,
         {unknown}},
        {"first known system, warned after",
         plainFirst + geo + albersLast,
         "",
         "WGS 84",
         false,
         {unknown}},
        {"the row's system", albers + geo, "EPSG:4326", "WGS 84", false, {}},
        {"no system anywhere", plain, "", "", false, {}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir() + "/project.db");
        layers_.clear();
        themes_.clear();
        map_.CoordSys = c.coordSys;
        EXPECT_TRUE(load(c.rows)) << c.name;
        EXPECT_EQ(messageTexts(), c.messages) << c.name;
        EXPECT_EQ(map_.System.name().toStdString(), c.systemName) << c.name;
        // Geo's single point lands on Denver's Albers coordinates when the map is in Albers, and
        // on (-105, 40) otherwise.
        if (auto layer = layers_.item("Geo")) {
            const mapcomponent::Rectangle at =
                layer->asFeatureLayer()->geoDataset()->features()->extent();
            EXPECT_NEAR(at.left, c.inMetres ? denver.X : -105, 1e-6) << c.name;
            EXPECT_NEAR(at.top, c.inMetres ? denver.Y : 40, 1e-6) << c.name;
        }
        if (auto layer = layers_.item("Albers"); layer && !c.inMetres) {
            EXPECT_NEAR(layer->extent().center().X, -105, 0.1) << c.name;
        }
        if (auto layer = layers_.item("Relief")) {
            // Warped: its west edge bows out furthest at its southern corner.
            EXPECT_NEAR(layer->extent().left, conusAlbers(-100, 35).X, 20000) << c.name;
        }
    }
    // Across all cases nothing is shown directly; warnings arrive only through the result.
    EXPECT_TRUE(ui_.calls().empty());
}

// A CoordSys text that names no system stops loading before any layer is read, so the message ends
// with an empty layer name.
TEST_F(LayerLoaderTest, AMapRowNamingNoSystemStopsLoading) {
    map_.CoordSys = "Mercator, more or less";
    EXPECT_FALSE(load(layerInsert(1, "Fill", 1, "polys.shp", 2)));
    EXPECT_EQ(onlyMessage(),
              "Error Handler reports: 380\r\nInvalid property value: CoordSys Mercator, more or "
              "less of map Map names no coordinate system\r\nFor layer ");
    EXPECT_EQ(layers_.count(), 0);
}

// A plain folder name is joined to the base path. A bracketed prefix stays in front, ahead of the
// joined path or an absolute one kept as given. A text with connection keywords passes through
// unchanged. Only the prefixed or keyword texts count as data source names.
TEST(LayerSourceTest, ShapePathNamesAFolderADrawingFolderOrAServer) {
    const std::pair<std::string, std::string> cases[] = {
        {"conus", "D:\\data\\conus"},
        {"[CADLine]drawings", "[CADLine]D:\\data\\drawings"},
        {"[CADArea]/srv/cad", "[CADArea]/srv/cad"},
        {"[CADPoint]E:\\cad", "[CADPoint]E:\\cad"},
        {"Kova80:host=db port=5432 dbname=gis user=ann",
         "Kova80:host=db port=5432 dbname=gis user=ann"},
        {"maps:old", "D:\\data\\maps:old"},  // no keywords: a folder name
    };
    for (const auto& [shapePath, source] : cases) {
        EXPECT_EQ(layerSource("D:\\data\\", shapePath), source) << shapePath;
        EXPECT_EQ(isDataSourceName(source), shapePath != "conus" && shapePath != "maps:old")
            << shapePath;
    }
}

// With no LayerInfo rows, the SELECT in load links nothing to the view, and the map is reported as
// having no layers.
TEST_F(LayerLoaderTest, MapWithoutLayersIsReported) {
    EXPECT_FALSE(load(""));
    EXPECT_EQ(onlyMessage(),
              "Error Handler reports: 2424\r\nNo layers found for map: Map\r\nFor layer ");
}

// With profiling on, the log is written anew and the old line is gone. Each layer adds a line that
// starts with its name and a bar, in load order, and every line ends with CRLF.
TEST_F(LayerLoaderTest, ProfilingRewritesTheLoadLog) {
    options_.profiling = true;
    options_.loadLogPath = programFile("load.log");
    std::ofstream(dir() + "/load.log") << "Old|1\r\n";
    ASSERT_TRUE(load(layerInsert(1, "Fill", 1, "polys.shp", 2) +
                     layerInsert(2, "Line", 2, "lines.shp", 1)));
    std::ifstream in(dir() + "/load.log", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(log.starts_with("Fill|")) << log;
    EXPECT_NE(log.find("\r\nLine|"), std::string::npos) << log;
    EXPECT_EQ(log.find("Old"), std::string::npos);
    EXPECT_TRUE(log.ends_with("\r\n"));
}

}  // namespace
}  // namespace tractview::core::test
