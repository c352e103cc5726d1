/*
 * Feeds the map component damaged or absent input and checks that it degrades rather than stops.
 * The input covers shapefiles with parts missing, cut short, overwritten or given non-finite
 * coordinates, a table shorter than its shapes, a self-crossing polygon, folders and data sets
 * that are not there, and images without georeference. Each test builds its data in a
 * QTemporaryDir with test::writeShapefile and damages it with the byte helpers. It then opens the
 * data through a DataConnection, wraps it in a layer and, where a map is used, reads back pixels.
 * Searches are compared with a plain walk over the record set, so they must agree with whatever
 * loading kept.
 */
#include <gtest/gtest.h>
#include <ogr_core.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "viewer/mapcomponent/FeatureLayer.h"
#include "viewer/mapcomponent/ImageLayer.h"
#include "viewer/mapcomponent/Map.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace mapcomponent {
namespace {

// ASSERT_TRUE here ends only this helper, failing the test when the file cannot be opened;
// Truncate makes a shorter payload replace the whole old file, as the truncation cases need.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A missing or unreadable file reads as an empty array, which callers write back or check by size.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The size check stops a patch past the end of a file that earlier damage may have shortened; the
// eight bytes are copied as the host stores a double.
void overwriteDouble(const QString& path, int offset, double value) {
    QByteArray bytes = readBytes(path);
    ASSERT_GE(bytes.size(), offset + 8);
    std::memcpy(bytes.data() + offset, &value, 8);  // shapefile doubles are little-endian
    writeBytes(path, bytes);
}

// The features a search answers, in order; none for no record set.
std::vector<std::uint32_t> sorted(const RecordSetPtr& found) {
    // A null record set becomes an empty list, so a search that answered nothing equals a walk
    // that found nothing; sorting removes any dependence on result order.
    std::vector<std::uint32_t> features = found ? found->features() : std::vector<std::uint32_t>{};
    std::sort(features.begin(), features.end());
    return features;
}

// Every damaged data set is either refused by the connection or loads what it can; the map
// keeps drawing its good layer and searches answer record sets.
TEST(BadInputTest, DamagedShapefilesNeverStopTheMap) {
    // Each case names its damage for SCOPED_TRACE and applies it to the base path of the "bad"
    // shapefile, given without extension.
    struct Case {
        const char* what;
        std::function<void(const QString& base)> damage;
    };
    const QByteArray garbage(300, '\x5a');
    const Case cases[] = {
        {"missing .shp", [](const QString& b) { QFile::remove(b + ".shp"); }},
        {"empty .shp", [](const QString& b) { writeBytes(b + ".shp", {}); }},
        {"truncated .shp",
         [](const QString& b) { writeBytes(b + ".shp", readBytes(b + ".shp").left(150)); }},
        {"corrupt .shp",
         [&](const QString& b) {
             // The first 100 bytes, the shapefile's fixed-size header, survive; everything after
             // them becomes filler.
             writeBytes(b + ".shp", readBytes(b + ".shp").left(100) + garbage);
         }},
        {"corrupt .shx",
         [&](const QString& b) {
             writeBytes(b + ".shx", readBytes(b + ".shx").left(100) + garbage);
         }},
        {"missing .shx", [](const QString& b) { QFile::remove(b + ".shx"); }},
        {"missing .dbf", [](const QString& b) { QFile::remove(b + ".dbf"); }},
        {"corrupt .dbf", [&](const QString& b) { writeBytes(b + ".dbf", garbage); }},
        {"NaN coordinates",
         [](const QString& b) { overwriteDouble(b + ".shp", 112, std::nan("")); }},
        {"huge coordinates",
         [](const QString& b) {
             // In the shapefile layout the second point record starts at byte 128, and its 8-byte
             // record header and 4-byte type put X at 140 and Y at 148, so both coordinates of the
             // second point become enormous.
             overwriteDouble(b + ".shp", 140, 1e300);
             overwriteDouble(b + ".shp", 148, -1e300);
         }},
        {"infinite coordinates",
         [](const QString& b) {
             // Byte 112 is the first point's X (100-byte header, 8-byte record header, 4-byte
             // type), the same spot the NaN case spoils.
             overwriteDouble(b + ".shp", 112, std::numeric_limits<double>::infinity());
         }},
    };
    // Sums what the searches could find over all cases, so the last check proves the equality
    // checks were not all trivially empty.
    int searchable = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // Rebuilt in a fresh folder per case so no damage carries over; the good polygon covers
        // 0..10 both ways and the bad points sit at x 12..16, outside it.
        test::writeShapefile(dir.path(), "good", wkbPolygon, {{"NAME", OFTString}},
                             {{"POLYGON((0 0,0 10,10 10,10 0,0 0))", {"G"}}});
        test::writeShapefile(
            dir.path(), "bad", wkbPoint, {{"NAME", OFTString}},
            {{"POINT(12 5)", {"a"}}, {"POINT(14 5)", {"b"}}, {"POINT(16 5)", {"c"}}});
        // Damage is done before connecting, so the connection only ever sees the damaged files.
        c.damage(dir.filePath("bad"));

        DataConnection connection;
        connection.setDatabase(dir.path());
        // Connecting to the folder must succeed whatever one data set in it looks like.
        ASSERT_TRUE(connection.connect());
        Map map;
        map.resize(200, 100);
        auto good = std::make_shared<FeatureLayer>();
        good->setGeoDataset(connection.findGeoDataset("good"));
        good->symbol().color = rgbColor(255, 0, 0);
        map.Layers().add(good);
        // A refused data set is simply left off the map; one that opens must answer everything
        // below.
        if (GeoDatasetPtr dataset = connection.findGeoDataset("bad")) {
            auto bad = std::make_shared<FeatureLayer>();
            bad->setGeoDataset(dataset);
            map.Layers().add(bad);
            ASSERT_TRUE(bad->Records());
            // Damage may drop records but must not add any beyond the three written.
            EXPECT_LE(bad->Records()->count(), 3);
            const Rectangle extent = bad->extent();  // no NaN or infinity gets in
            EXPECT_TRUE(extent.isEmpty() ||
                        (std::isfinite(extent.width()) && std::isfinite(extent.height())));
            // Searches find exactly the records a walk over every record finds.
            std::vector<std::uint32_t> inView, named;
            // Walks every record, noting which have a shape inside x 0..20, y 0..10 and which are
            // named "a"; these lists are what the two searches must return.
            for (auto r = bad->Records(); !r->eof(); r->moveNext()) {
                const std::optional<Field> name = r->Fields("NAME");
                const Shape shape = r->shape();
                if (!shape.isEmpty() && shape.X() >= 0 && shape.X() <= 20 && shape.Y() >= 0 &&
                    shape.Y() <= 10) {
                    inView.push_back(r->currentFeature());
                }
                if (name && name->valueAsString() == "a") {
                    named.push_back(r->currentFeature());
                }
            }
            std::sort(inView.begin(), inView.end());
            std::sort(named.begin(), named.end());
            EXPECT_EQ(sorted(bad->SearchShape(Shape::fromRectangle({0, 10, 20, 0}), 6, "")),
                      inView);
            EXPECT_EQ(sorted(bad->SearchExpression("NAME = 'a'")), named);
            searchable += int(inView.size() + named.size());
        }
        // 200 x 100 pixels over 20 x 10 units is ten pixels per unit, so pixel (50, 50) is (5, 5),
        // inside the red good polygon whether or not the bad layer loaded.
        map.setExtent(Rectangle(0, 10, 20, 0));
        EXPECT_EQ(map.picture().pixel(50, 50), qRgb(255, 0, 0));
    }
    EXPECT_GT(searchable, 0) << "some damage leaves records to search";
}

TEST(BadInputTest, TableWithFewerRowsThanShapes) {
    QTemporaryDir dir;
    test::writeShapefile(dir.path(), "three", wkbPoint, {{"NAME", OFTString}},
                         {{"POINT(1 1)", {"a"}}, {"POINT(2 2)", {"b"}}, {"POINT(3 3)", {"c"}}});
    test::writeShapefile(dir.path(), "one", wkbPoint, {{"NAME", OFTString}},
                         {{"POINT(1 1)", {"only"}}});
    // Puts a one-row table beside three shapes by copying the other data set's .dbf under this
    // one's name.
    QFile::remove(dir.filePath("three.dbf"));
    ASSERT_TRUE(QFile::copy(dir.filePath("one.dbf"), dir.filePath("three.dbf")));
    DataConnection connection;
    connection.setDatabase(dir.path());
    ASSERT_TRUE(connection.connect());
    GeoDatasetPtr dataset = connection.findGeoDataset("three");
    // Skips rather than fails, since whether such a pair opens depends on the GDAL build.
    if (!dataset) {
        GTEST_SKIP() << "this GDAL refuses a table shorter than the shapes";
    }
    FeatureLayer layer;
    layer.setGeoDataset(dataset);
    const RecordSetPtr all = layer.Records();
    QStringList names;
    for (; !all->eof(); all->moveNext()) {
        names << all->Fields("NAME")->valueAsString();
    }
    // The single real row must come first, and the walk never yields more rows than shapes.
    EXPECT_EQ(names.value(0), "only");
    EXPECT_LE(names.size(), 3);
    const RecordSetPtr found = layer.SearchExpression("NAME = 'only'");
    ASSERT_TRUE(found);
    // The expression search must agree with how many rows the walk saw named "only".
    EXPECT_EQ(found->count(), names.count("only"));
}

// The first polygon crosses itself at (2, 1), forming two triangles; searches must still reach it.
TEST(BadInputTest, InvalidFeaturePolygonsAreStillFound) {
    QTemporaryDir dir;
    test::writeShapefile(dir.path(), "bowtie", wkbPolygon, {{"NAME", OFTString}},
                         {{"POLYGON((0 0,4 2,4 0,0 2,0 0))", {"bow"}},
                          {"POLYGON((10 10,10 11,11 11,11 10,10 10))", {"ok"}}});
    DataConnection connection;
    connection.setDatabase(dir.path());
    ASSERT_TRUE(connection.connect());
    FeatureLayer layer;
    layer.setGeoDataset(connection.findGeoDataset("bowtie"));
    // (0.5, 1) lies inside the left triangle and far from the square at 10..11.
    EXPECT_EQ(layer.SearchShape(Shape::point(0.5, 1), 12, "")->count(), 1);
    // The rectangle -1..5 by -1..3 encloses the bowtie but not the square.
    EXPECT_EQ(layer.SearchShape(Shape::fromRectangle({-1, 3, 5, -1}), 8, "")->count(), 1);
    // (3.9, 1) is 0.1 from the right triangle's edge at x 4, well within the 0.5 distance.
    EXPECT_EQ(layer.SearchByDistance(Shape::point(3.9, 1), 0.5, "")->count(), 1);
}

TEST(BadInputTest, ConnectionsAndDataSetsThatAreNotThere) {
    DataConnection connection;
    // With no database set, connecting fails.
    EXPECT_FALSE(connection.connect());  // no folder
    connection.setDatabase("/no/such/folder");
    EXPECT_FALSE(connection.connect());
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(connection.findGeoDataset("roads"));
    QTemporaryDir dir;
    connection.setDatabase(dir.path());
    EXPECT_TRUE(connection.connect());
    EXPECT_FALSE(connection.findGeoDataset("roads"));
    EXPECT_FALSE(connection.findGeoDataset(""));

    FeatureLayer empty;  // a layer without data answers empty record sets
    EXPECT_EQ(empty.Records()->count(), 0);
    EXPECT_EQ(empty.SearchShape(Shape::point(0, 0), 12, "")->count(), 0);
    EXPECT_EQ(empty.SearchExpression("A = 1")->count(), 0);
}

TEST(BadInputTest, ImagesWithoutGeoreferenceOrUnreadable) {
    QTemporaryDir dir;
    QImage plain(20, 20, QImage::Format_RGB32);
    plain.fill(Qt::blue);
    ASSERT_TRUE(plain.save(dir.filePath("plain.png")));
    // Starts like a little-endian TIFF header but holds nothing readable after it.
    writeBytes(dir.filePath("junk.tif"), QByteArray("II*\0junkjunkjunk", 16));
    ImageLayer image;
    EXPECT_FALSE(image.setFile(dir.filePath("plain.png")));
    EXPECT_FALSE(image.setFile(dir.filePath("junk.tif")));
    EXPECT_FALSE(image.setFile(dir.filePath("absent.tif")));
    // After three refused files the layer still has no extent.
    EXPECT_TRUE(image.extent().isEmpty());

    // With a world file the same picture is placed on the map.
    writeBytes(dir.filePath("plain.pgw"), "1\n0\n0\n-1\n0.5\n19.5\n");
    auto placed = std::make_shared<ImageLayer>();
    ASSERT_TRUE(placed->setFile(dir.filePath("plain.png")));
    // The world file gives one unit per pixel with the first pixel's centre at (0.5, 19.5), so the
    // 20 x 20 picture spans x 0..20 and y 0..20.
    EXPECT_EQ(placed->extent(), Rectangle(0, 20, 20, 0));
    Map map;
    map.resize(200, 100);
    map.Layers().add(std::make_shared<ImageLayer>());  // never opened: draws nothing
    map.Layers().add(placed);
    map.setExtent(Rectangle(0, 20, 40, 0));
    // 200 x 100 pixels over 40 x 20 units is five per unit: pixel (50, 50) is (10, 10), on the
    // blue picture, and pixel (150, 50) is (30, 10), past it, where white shows.
    EXPECT_EQ(map.picture().pixel(50, 50), qRgb(0, 0, 255));
    EXPECT_EQ(map.picture().pixel(150, 50), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace mapcomponent
