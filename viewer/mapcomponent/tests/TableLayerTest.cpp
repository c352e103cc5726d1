// Layers on tables of data-source plug-ins, checked against the same features read from
// a shapefile: a real drawing, and its twin written by GDAL from the same file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "viewer/mapcomponent/DataSourceLink.h"
#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/SpatialSearch.h"
#include "viewer/mapcomponent/tests/DataSourceFixtures.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

// Each case is traced through parseDataSourceName. A bracketed name or a plain path passes through
// whole as the database. A keyword name puts the text before the colon plus the host into server,
// and port and dbname joined by a colon into database. For example, "port=55432 dbname=gis" gives
// "55432:gis", a missing port gives ":gis", and service=assess with no dbname gives "assess:".
TEST(DataSourceNameTest, NamesBecomeTheFourConnectionStrings) {
    struct Case {
        const char* name;
        const char* server;
        const char* user;
        const char* database;
    };
    const Case cases[] = {
        {"[CADLine]/data/drawings", "", "", "[CADLine]/data/drawings"},
        {"/plain/folder", "", "", "/plain/folder"},
        {"C:\\data\\layers", "", "", "C:\\data\\layers"},
        {"Kova80:host=/tmp/s port=55432 dbname=gis user=ann", "Kova80:/tmp/s", "ann", "55432:gis"},
        {"Kova30:host=db.example dbname=gis user=bo", "Kova30:db.example", "bo", ":gis"},
        {"Kova80:service=assess user=cy", "Kova80:", "cy", "assess:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto strings = parseDataSourceName(QString::fromUtf8(c.name));
        ASSERT_TRUE(strings);
        EXPECT_EQ(strings->server, c.server);
        EXPECT_EQ(strings->user, c.user);
        EXPECT_EQ(strings->database, c.database);
        // The password is empty for every accepted name, since a name that carries a password is
        // refused outright, as the next test checks.
        EXPECT_EQ(strings->password, "");
    }
}

// A password keyword, or a keyword the parser does not know (sslmode here), makes parsing fail and
// fills the error text.
TEST(DataSourceNameTest, APasswordOrAnUnknownKeywordIsRefused) {
    for (const char* name : {"Kova80:host=h user=u password=secret dbname=d",
                             "Kova80:host=h user=u sslmode=disable"}) {
        QString error;
        EXPECT_FALSE(parseDataSourceName(QString::fromUtf8(name), &error)) << name;
        EXPECT_FALSE(error.isEmpty());
    }
}

// A folder of drawings with the drawing plug-in registered in a registry of the test's own.
class DrawingLayerTest : public ::testing::Test {
  protected:
    // Works in a temporary folder: the drawing is copied into "drawings", its shapefile twin is
    // written into "twin", and a layer is opened on each through its own connection.
    void SetUp() override {
        test::ensureApplication();
        const QString source = test::realDrawing();
        // GTEST_SKIP in SetUp also skips the test body, so the tests pass quietly when the shared
        // data is absent.
        if (source.isEmpty()) {
            GTEST_SKIP() << "the shared test data (cad/dxf/ezdxf_usa.dxf) is not here";
        }
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("drawings"));
        ASSERT_TRUE(QDir(dir_.path()).mkdir("twin"));
        drawings_ = dir_.filePath("drawings");
        ASSERT_TRUE(QFile::copy(source, drawings_ + "/usa.dxf"));
        ASSERT_TRUE(test::writeLineTwin(drawings_ + "/usa.dxf", dir_.filePath("twin/usa.shp")));
        // A name whose prefix no registered plug-in accepts does not connect (see
        // ANameNoPluginAcceptsDoesNotConnect), so the plug-in must be added before the "[CADLine]"
        // connection below.
        ASSERT_TRUE(plugins_.add("libdraftsrc.so")) << plugins_.error().toStdString();

        DataConnection drawings;
        drawings.setDatabase("[CADLine]" + drawings_);
        ASSERT_TRUE(drawings.connect()) << drawings.lastError().toStdString();
        // The plug-in connection is not a folder connection even though its path is a folder,
        // while the plain path below is.
        EXPECT_FALSE(drawings.isFolder());
        EXPECT_TRUE(drawings.geoDatasetNames().contains("usa.dxf"));
        drawing_ = layerOn(drawings, "usa.dxf");

        DataConnection twin;
        twin.setDatabase(dir_.filePath("twin"));
        ASSERT_TRUE(twin.connect());
        EXPECT_TRUE(twin.isFolder());
        // The shapefile dataset is named without its extension, while the drawing is named by its
        // file name "usa.dxf".
        twin_ = layerOn(twin, "usa");
    }

    // Both layers get the same colour and size, so the pixel comparison tests geometry alone.
    static std::shared_ptr<FeatureLayer> layerOn(const DataConnection& connection,
                                                 const QString& name) {
        auto layer = std::make_shared<FeatureLayer>();
        layer->setName(name);
        layer->setGeoDataset(connection.findGeoDataset(name));
        layer->symbol().color = rgbColor(200, 0, 0);
        layer->symbol().size = 1;
        return layer;
    }

    // Walking the cursor needs a non-const set, hence the cast. Records must be owned by a
    // shared_ptr for shared_from_this to work. The cursor is left at eof.
    static QSet<QString> distinct(const RecordSet& records, const QString& field) {
        QSet<QString> values;
        auto all = std::const_pointer_cast<RecordSet>(records.shared_from_this());
        for (all->moveFirst(); !all->eof(); all->moveNext()) {
            values.insert(all->Fields(field)->valueAsString());
        }
        return values;
    }

    // Both layers are drawn on a 300 by 200 map at the twin's extent, so the two images line up
    // pixel for pixel. copy() keeps the image after the local map is destroyed.
    QImage drawn(const std::shared_ptr<FeatureLayer>& layer) {
        Map map;
        map.resize(300, 200);
        map.Layers().add(layer);
        map.setExtent(twin_->extent());
        map.Refresh();
        return map.picture().copy();
    }

    QTemporaryDir dir_;
    test::PluginRegistry plugins_;
    QString drawings_;
    std::shared_ptr<FeatureLayer> drawing_;
    std::shared_ptr<FeatureLayer> twin_;
};

TEST_F(DrawingLayerTest, TheDrawingHoldsTheFeaturesOfItsTwin) {
    ASSERT_NE(drawing_->geoDataset(), nullptr);
    // The drawing's dataset is served by the plug-in with no file of its own, unlike the shapefile
    // twin.
    EXPECT_FALSE(drawing_->geoDataset()->hasFile());
    EXPECT_TRUE(twin_->geoDataset()->hasFile());
    EXPECT_EQ(drawing_->shapeType(), LineShape);
    const int count = twin_->Records()->count();
    // More than 10 features, so that equal counts and extents mean something.
    ASSERT_GT(count, 10);
    EXPECT_EQ(drawing_->Records()->count(), count);
    const Rectangle a = drawing_->extent(), b = twin_->extent();
    EXPECT_NEAR(a.left, b.left, 1e-9);
    EXPECT_NEAR(a.right, b.right, 1e-9);
    EXPECT_NEAR(a.top, b.top, 1e-9);
    EXPECT_NEAR(a.bottom, b.bottom, 1e-9);
}

TEST_F(DrawingLayerTest, DrawsTheSamePixelsAsItsTwin) {
    const QImage ours = drawn(drawing_);
    const QImage theirs = drawn(twin_);
    int inked = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            // Counts non-white pixels. More than 500 shows the drawing really drew, since two
            // blank images would also compare equal.
            inked += ours.pixel(x, y) != qRgb(255, 255, 255);
        }
    }
    EXPECT_GT(inked, 500);
    EXPECT_TRUE(ours == theirs);
}

TEST_F(DrawingLayerTest, EverySearchFindsWhatTheTwinFinds) {
    const Rectangle full = twin_->extent();
    Rectangle west = full;
    // The west third of the extent: for example, left 0 and width 90 give right 30.
    west.right = full.left + full.width() / 3;
    const Shape window = Shape::fromRectangle(west);
    const Point c = full.center();
    // Every search method from ExtentOverlap to Identical is tried, relying on their values being
    // consecutive. The trace names the failing method.
    for (int method = ExtentOverlap; method <= Identical; ++method) {
        SCOPED_TRACE(method);
        EXPECT_EQ(drawing_->SearchShape(window, method, {})->count(),
                  twin_->SearchShape(window, method, {})->count());
    }
    // Searches within a tenth of the extent's width of its centre. The twin must find something,
    // so the comparison is not zero against zero.
    const double distance = full.width() / 10;
    const int near = twin_->SearchByDistance(Shape::point(c.X, c.Y), distance, {})->count();
    EXPECT_GT(near, 0);
    EXPECT_EQ(drawing_->SearchByDistance(Shape::point(c.X, c.Y), distance, {})->count(), near);
    // By the features of another layer: every twin feature is identical to one of ours.
    EXPECT_EQ(drawing_->SearchShape(*twin_->Records(), Identical, {})->count(),
              twin_->Records()->count());
}

TEST_F(DrawingLayerTest, ExpressionsFieldsAndStatisticsWorkOnTheDrawing) {
    // Both layers must hold the same set of distinct Layer values.
    const QSet<QString> layers = distinct(*twin_->Records(), "Layer");
    ASSERT_FALSE(layers.isEmpty());
    EXPECT_EQ(distinct(*drawing_->Records(), "Layer"), layers);
    // QSet order is unspecified, but any value taken from the set matches at least one record, so
    // expected is above 0.
    const QString some = *layers.begin();
    const QString clause = "Layer = '" + some + "'";
    const int expected = twin_->SearchExpression(clause)->count();
    ASSERT_GT(expected, 0);
    EXPECT_EQ(drawing_->SearchExpression(clause)->count(), expected);
    // Both a value that matches nothing and a malformed clause must answer an empty set rather
    // than fail.
    EXPECT_EQ(drawing_->SearchExpression("Layer = 'no such layer'")->count(), 0);
    EXPECT_EQ(drawing_->SearchExpression("Layer = = 'broken")->count(), 0);

    RecordSetPtr records = drawing_->Records();
    // moveFirst puts the cursor on the first record, so the Fields calls below read that record.
    records->moveFirst();
    const auto shape = records->Fields("Shape");
    ASSERT_TRUE(shape);
    // More than one point, as a line shape needs.
    EXPECT_GT(shape->Value().value<Shape>().pointCount(), 1);
    const auto entity = records->Fields("Entity");
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->Type(), StringField);
    EXPECT_FALSE(entity->valueAsString().isEmpty());
    const auto stats = records->calculateStatistics("Elevation");
    ASSERT_TRUE(stats);
    // Statistics must cover every record of the set.
    EXPECT_EQ(stats->Count, records->count());
}

// Two names are tried: a known prefix over a missing folder, and an unknown prefix. Both fail to
// connect, and lookups on the unconnected connection answer nullptr, as does a lookup of an absent
// name on a good connection.
TEST_F(DrawingLayerTest, ANameNoPluginAcceptsDoesNotConnect) {
    for (const QString& name :
         {QString("[CADLine]" + drawings_ + "/missing"), QString("[Nothing]" + drawings_)}) {
        DataConnection connection;
        connection.setDatabase(name);
        EXPECT_FALSE(connection.connect()) << name.toStdString();
        EXPECT_EQ(connection.findGeoDataset("usa.dxf"), nullptr);
    }
    DataConnection drawings;
    drawings.setDatabase("[CADLine]" + drawings_);
    ASSERT_TRUE(drawings.connect());
    EXPECT_EQ(drawings.findGeoDataset("absent.dxf"), nullptr);
}

}  // namespace
}  // namespace mapcomponent
