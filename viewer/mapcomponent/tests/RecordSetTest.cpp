/*
 * Tests the record set a feature layer gives over its attribute table: cursor movement and field
 * lookup, text decoding by the .dbf code page, numeric statistics, class breaks, unique strings,
 * and renderers that pick each feature's symbol from a field. The fixture writes a shapefile into
 * a temporary directory. It then opens that directory through a DataConnection and binds a fresh
 * FeatureLayer to the dataset, so each fixture test starts from the same three records.
 */
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/UniqueStrings.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

// Three polygons side by side, x 0..30, with a text, an integer and a real attribute.
class RecordSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // The third record leaves CODE null with an invalid QVariant, which the cursor and
        // statistics tests below rely on.
        test::writeShapefile(
            dir_.path(), "strips", wkbPolygon,
            {{"NAME", OFTString}, {"CODE", OFTInteger}, {"AREA", OFTReal}},
            {{"POLYGON((0 0,0 10,10 10,10 0,0 0))", {"Gold", 1, 10.0}},
             {"POLYGON((10 0,10 10,20 10,20 0,10 0))", {"Copper", 2, 20.0}},
             {"POLYGON((20 0,20 10,30 10,30 0,20 0))", {"Gold", QVariant(), 60.0}}});
        DataConnection connection;
        connection.setDatabase(dir_.path());
        ASSERT_TRUE(connection.connect());
        layer_ = std::make_shared<FeatureLayer>();
        // The dataset is looked up by the shapefile's base name, "strips", inside the connected
        // directory.
        layer_->setGeoDataset(connection.findGeoDataset("strips"));
    }

    QTemporaryDir dir_;
    std::shared_ptr<FeatureLayer> layer_;
};

TEST_F(RecordSetTest, WalksRecordsAndReadsFields) {
    const RecordSetPtr records = layer_->Records();
    EXPECT_EQ(records->count(), 3);
    // Five fields: the geometry and the feature id come ahead of the three attributes written in
    // SetUp.
    ASSERT_EQ(records->fieldCount(), 5);
    QStringList names;
    std::vector<int> types;
    for (int i = 0; i < records->fieldCount(); ++i) {
        names << records->Fields(i)->Name();
        types.push_back(records->Fields(i)->Type());
    }
    EXPECT_EQ(names, QStringList({"Shape", "FeatureId", "NAME", "CODE", "AREA"}));
    EXPECT_EQ(types, (std::vector<int>{9, 3, 8, 3, 5}));

    QStringList seen;
    // Field names match regardless of case, so "name", "CODE" and "Area" each find their column;
    // the null CODE of the third record prints as an empty string, giving "Gold//60".
    for (records->moveFirst(); !records->eof(); records->moveNext()) {
        seen << records->Fields("name")->valueAsString() + "/" +
                    records->Fields("CODE")->valueAsString() + "/" +
                    records->Fields("Area")->valueAsString();
    }
    EXPECT_EQ(seen, QStringList({"Gold/1/10", "Copper/2/20", "Gold//60"}));
    EXPECT_FALSE(records->Fields("CODE")->Value().isValid());  // past the end
    records->moveNext();                                       // stays at the end
    EXPECT_TRUE(records->eof());

    // After moveFirst and one moveNext the cursor is on the second strip, x 10..20.
    records->moveFirst();
    records->moveNext();
    const Shape shape = records->Fields("shape")->Value().value<Shape>();
    EXPECT_EQ(shape.shapeType(), 23);
    // Rectangle takes left, top, right, bottom, so the strip x 10..20, y 0..10 gives Rectangle(10,
    // 10, 20, 0), and its centroid x is (10 + 20) / 2 = 15.
    EXPECT_EQ(shape.Extent(), Rectangle(10, 10, 20, 0));
    EXPECT_NEAR(shape.Centroid().X, 15, 1e-9);
    // Feature ids count from zero, so the second record has id 1.
    EXPECT_EQ(records->Fields("FeatureId")->Value().toInt(), 1);
    EXPECT_FALSE(records->Fields("TRACT"));  // absent fields give nothing
    // Index 5 is one past the last field and gives a null pointer, as an unknown name does.
    EXPECT_FALSE(records->Fields(5));
}

// Attribute texts reach the map as UTF-8 from the code page the .dbf names in its
// language driver byte, and from Latin-1 when it names none, as in the table window.
TEST(AttributeTextTest, DecodedFromTheTablesCodePage) {
    struct Case {
        const char* what;
        char languageDriver;
        QByteArray stored;  // six bytes, in place of "XXXXXX"
        QString expected;
    };
    const Case cases[] = {
        {"Cyrillic Windows (1251)", '\xc9', "\xcc\xee\xf1\xea\xe2\xe0",
         QString::fromUtf8("Москва")},
        {"Japanese (932)", '\x13', "\x93\x8c\x8b\x9e  ", QString::fromUtf8("東京")},
        {"none named", '\x00', "Caf\xe9  ", QString::fromUtf8("Café")},
    };
    // Each case writes a fresh shapefile holding a six-byte placeholder and then patches the .dbf
    // in place.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        test::writeShapefile(dir.path(), "towns", wkbPoint, {{"NAME", OFTString}},
                             {{"POINT(1 1)", {"XXXXXX"}}});
        // Without the .cpg the .dbf's language driver byte is the only code page hint left, so
        // each case's byte decides the decoding.
        QFile::remove(dir.filePath("towns.cpg"));
        QFile dbf(dir.filePath("towns.dbf"));
        ASSERT_TRUE(dbf.open(QIODevice::ReadWrite));
        QByteArray bytes = dbf.readAll();
        const qsizetype at = bytes.indexOf("XXXXXX");
        ASSERT_GE(at, 0);
        // Six bytes replace six, so the record length and every field offset stay as written; the
        // shorter texts are padded with spaces to reach six.
        bytes.replace(at, 6, c.stored);
        // Offset 29 of a dBase header holds the language driver byte; zero names no code page,
        // which falls back to Latin-1.
        bytes[29] = c.languageDriver;
        dbf.seek(0);
        // The size is unchanged, so writing from offset 0 overwrites the whole file with nothing
        // left over.
        dbf.write(bytes);
        dbf.close();

        DataConnection connection;
        connection.setDatabase(dir.path());
        ASSERT_TRUE(connection.connect());
        FeatureLayer layer;
        layer.setGeoDataset(connection.findGeoDataset("towns"));
        const RecordSetPtr records = layer.Records();
        records->moveFirst();
        EXPECT_EQ(records->Fields("NAME")->valueAsString(), c.expected) << c.what;
    }
}

TEST_F(RecordSetTest, StatisticsSkipNullsAndRefuseText) {
    // AREA holds 10, 20 and 60: the mean is 30 and the deviations are -20, -10 and 30, so the
    // expected deviation divides 400 + 100 + 900 by the count 3, not by 2.
    const auto stats = layer_->Records()->calculateStatistics("AREA");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Count, 3);
    EXPECT_DOUBLE_EQ(stats->Min, 10);
    EXPECT_DOUBLE_EQ(stats->Max, 60);
    EXPECT_DOUBLE_EQ(stats->Mean, 30);
    EXPECT_NEAR(stats->StdDev, std::sqrt((400 + 100 + 900) / 3.0), 1e-9);
    const auto codes = layer_->Records()->calculateStatistics("CODE");
    ASSERT_TRUE(codes);
    // CODE has three records but one is null, so only two values count.
    EXPECT_EQ(codes->Count, 2);
    // A text field and an unknown field give no statistics rather than zeros; the Gold selection
    // below covers only AREA 10 and 60, so its mean is 35.
    EXPECT_FALSE(layer_->Records()->calculateStatistics("NAME"));
    EXPECT_FALSE(layer_->Records()->calculateStatistics("NOPE"));
    // Statistics of a selection cover only its records.
    EXPECT_DOUBLE_EQ(layer_->SearchExpression("NAME = 'Gold'")->calculateStatistics("AREA")->Mean,
                     35);
}

// Three breaks make four classes, 0 to 3: a value equal to a break falls in the class below it (10
// gives 0, 20 gives 1, 30 gives 2), lower values go to class 0 and values past the last break to
// class 3.
TEST(ClassBreaksTest, ValuesFallIntoClassesByUpperBreak) {
    ClassBreaksRenderer r;
    r.setBreakCount(3);
    r.setBreak(0, 10);
    r.setBreak(1, 20);
    r.setBreak(2, 30);
    const std::pair<double, int> cases[] = {{-5, 0}, {10, 0}, {10.5, 1}, {20, 1},
                                            {25, 2}, {30, 2}, {31, 3}};
    for (auto [value, cls] : cases) {
        EXPECT_EQ(r.classOf(value), cls) << value;
    }
    r.SymbolType = MarkerSymbol;
    // The ramp and the sizes run from class 0 to the last class, 3, so the end values are checked
    // at those two indices.
    r.rampColors(rgbColor(255, 255, 0), rgbColor(0, 0, 255));
    r.sizeSymbols(6, 14);
    EXPECT_EQ(r.symbol(0).color, rgbColor(255, 255, 0));
    EXPECT_EQ(r.symbol(3).color, rgbColor(0, 0, 255));
    EXPECT_DOUBLE_EQ(r.symbol(0).size, 6);
    EXPECT_DOUBLE_EQ(r.symbol(3).size, 14);
    // Each symbol takes the SymbolType set on the renderer before the ramp.
    EXPECT_EQ(r.symbol(1).SymbolType, MarkerSymbol);
}

// Adding "b", "a", "b", "c", "a" keeps three strings in first-added order; an index past the end
// gives an empty string.
TEST(UniqueStringsTest, KeepsFirstSeenOrder) {
    UniqueStrings set;
    for (const char* s : {"b", "a", "b", "c", "a"}) {
        set.add(s);
    }
    EXPECT_EQ(set.count(), 3);
    EXPECT_EQ(set.item(0), "b");
    EXPECT_EQ(set.item(2), "c");
    EXPECT_EQ(set.item(3), "");
}

TEST_F(RecordSetTest, RenderersPickEachFeaturesSymbol) {
    Map map;
    // With 300 by 100 pixels over x 0..30 and y 0..10, one unit is ten pixels, so pixels 50, 150
    // and 250 on row 50 fall at x 5, 15 and 25, the middle of each strip.
    map.resize(300, 100);
    map.Layers().add(layer_);
    map.setExtent(Rectangle(0, 10, 30, 0));
    auto pixelsAt = [&] {
        // Each call redraws with the layer's current renderer before the three pixels are read.
        map.Refresh();
        return std::vector<QRgb>{map.picture().pixel(50, 50), map.picture().pixel(150, 50),
                                 map.picture().pixel(250, 50)};
    };

    auto values = std::make_shared<ValueMapRenderer>();
    values->Field = "NAME";
    values->setValueCount(1);
    values->setValue(0, "Gold");
    values->symbol(0).color = rgbColor(200, 150, 0);
    values->symbol(0).outline = false;
    // Only "Gold" is given a value, with its outline off so the fill alone colours the sampled
    // pixels.
    layer_->setRenderer(values);
    EXPECT_EQ(values->ValueCount(), 1);
    // Copper has no value in the map and is not drawn.
    EXPECT_EQ(pixelsAt(),
              (std::vector<QRgb>{qRgb(200, 150, 0), qRgb(255, 255, 255), qRgb(200, 150, 0)}));

    auto breaks = std::make_shared<ClassBreaksRenderer>();
    breaks->Field = "AREA";
    breaks->setBreakCount(2);
    breaks->setBreak(0, 15);
    // Breaks 15 and 50 put AREA 10, 20 and 60 into classes 0, 1 and 2. Two breaks need three
    // symbols, and the red-to-blue ramp gives the middle class (128, 0, 128).
    breaks->setBreak(1, 50);
    for (int i = 0; i < 3; ++i) {
        breaks->symbol(i).outline = false;
    }
    breaks->rampColors(rgbColor(255, 0, 0), rgbColor(0, 0, 255));
    layer_->setRenderer(breaks);
    EXPECT_EQ(pixelsAt(), (std::vector<QRgb>{qRgb(255, 0, 0), qRgb(128, 0, 128), qRgb(0, 0, 255)}));

    auto labels = std::make_shared<LabelRenderer>();
    labels->Field = "NAME";
    labels->symbol().font = QFont("Arial", 8);
    labels->symbol().color = rgbColor(0, 0, 0);
    layer_->setRenderer(labels);
    map.Refresh();
    int dark = 0;  // some black text pixels around the first strip's centre
    for (int y = 40; y < 60; ++y) {
        for (int x = 30; x < 70; ++x) {
            // Counts pixels darker than gray 100 in a 40 by 20 pixel window about pixel (50, 50).
            dark += qGray(map.picture().pixel(x, y)) < 100;
        }
    }
    EXPECT_GT(dark, 5);
}

}  // namespace
}  // namespace mapcomponent
