/*
 * Builds a throwaway program folder for each test. SetUp points the program folder at a fresh
 * temporary directory through a simulated command line, empties the global program state and
 * installs the recording UI service. The helpers then write the project file, build a SQLite
 * project database from SQL text, and create small shapefiles and a GeoTIFF under data/. TearDown
 * undoes this in reverse order, so no test sees another's folder, state or scripted answers. The
 * helpers rely on SetUp having run, since every path comes from the temporary directory.
 */
#include "viewer/core/tests/ProjectFixture.h"

#include <gdal_priv.h>
#include <ogr_core.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <fstream>

#include "platform/sys/ProgramDir.h"
#include "viewer/core/ProgramState.h"
#include "viewer/mapcomponent/tests/Fixtures.h"

namespace tractview::core::test {

const char* const kSchema = R"sql(
CREATE TABLE MapInfo (MapId INTEGER, MapName TEXT, Html TEXT, DefaultViewId INTEGER,
  DisplayOrder INTEGER);
CREATE TABLE ViewInfo (ViewId INTEGER, ViewName TEXT, Html TEXT, ParentViewId INTEGER,
  MapId INTEGER, DisplayOrder INTEGER);
CREATE TABLE ViewLayer (ViewId INTEGER, LayerId INTEGER, Visible INTEGER);
CREATE TABLE LayerInfo (
  LayerId INTEGER, LayerName TEXT, DisplayOrder INTEGER, ShapeFile TEXT, ShapePath TEXT,
  Identifiable INTEGER, IdField TEXT, LabelField TEXT, HotLinkField TEXT, Html TEXT,
  OnLegend INTEGER, InsetLayer INTEGER, MaxScaleFactor REAL, MinScaleFactor REAL,
  SymbolType INTEGER, VisibleAtStart INTEGER, Symbolcolor INTEGER, SymbolSize REAL,
  SymbolStyle INTEGER, symbolrotation REAL, symbolfont TEXT, SymbolCharIndex INTEGER,
  OutlineColor INTEGER, SymbolBold INTEGER, TextSizeFactor REAL, LabelRendered INTEGER,
  ValueMapRendered INTEGER, ValueMapLut TEXT, ClassBreakRendered INTEGER,
  RenderFieldName TEXT, NumBreaks INTEGER);
)sql";

// Values are pasted into the SQL unescaped, so callers must double any quote in a name themselves.
// ShapePath is always 'data' and VisibleAtStart always 1. Extra columns and values are appended
// after a comma only when given, e.g. (1, "Roads", 1, "roads.shp", 1, "IdField", "'NAME'") ends
// with "VisibleAtStart, IdField) VALUES (1, 'Roads', 1, 'roads.shp', 'data', 1, 1, 'NAME');".
std::string layerInsert(int id, const std::string& name, int order, const std::string& shapeFile,
                        int symbolType, const std::string& moreColumns,
                        const std::string& moreValues) {
    return "INSERT INTO LayerInfo (LayerId, LayerName, DisplayOrder, ShapeFile, ShapePath, "
           "SymbolType, VisibleAtStart" +
           (moreColumns.empty() ? "" : ", " + moreColumns) + ") VALUES (" + std::to_string(id) +
           ", '" + name + "', " + std::to_string(order) + ", '" + shapeFile + "', 'data', " +
           std::to_string(symbolType) + ", 1" + (moreValues.empty() ? "" : ", " + moreValues) +
           ");\n";
}

void ProjectTest::SetUp() {
    mapcomponent::test::ensureApplication();
    // A fatal failure here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(temp_.isValid());
    const std::string folder = dir();
    const char* argv[] = {"tractview", "--program-dir", folder.c_str(), nullptr};
    // The count 3 covers the program name, the option and its value, not the terminating null.
    sys::initProgramDir(3, argv);
    // Global state is replaced wholesale, so nothing a previous test loaded carries over.
    programState() = ProgramState{};
    // Tests compare the recorded messages; a box nobody scripted gets the answer closing
    // it gives (OK for a message) instead of an exception in the middle of a window.
    ui_.setFailureHandler([](const std::string&) {});
    // The scoped service routes UI calls to ui_ only while scoped_ lives; TearDown releases it
    // first.
    scoped_ = std::make_unique<ui::ScopedUiService>(ui_);
}

void ProjectTest::TearDown() {
    scoped_.reset();
    const char* argv[] = {"tractview", nullptr};
    // With only the program name, the program folder goes back to its default instead of the
    // deleted temporary directory.
    sys::initProgramDir(1, argv);
    programState() = ProgramState{};
}

std::string ProjectTest::dir() const {
    return temp_.path().toStdString();
}

void ProjectTest::writeFile(const std::string& relative, const std::string& text) const {
    // Binary mode keeps "\r\n" exactly as given, with no newline translation.
    std::ofstream(dir() + "/" + relative, std::ios::binary) << text;
}

void ProjectTest::writeQop(const std::string& projectSection) const {
    // Callers supply the rest of the section with their own "\r\n" line ends.
    writeFile("tractview.qop", "[Project]\r\n" + projectSection);
}

void ProjectTest::makeDatabase(const std::string& sql, const std::string& name) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir() + "/" + name).c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // One transaction: a file synced once, not once per row.
    const std::string script = "BEGIN;\n" + sql + "\nCOMMIT;";
    // If the script fails partway, COMMIT is never reached, and closing the connection discards
    // the open transaction.
    const int rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it; freeing a null pointer does nothing.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    // The handle is closed before the assertion, so a failing script still releases the file.
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

void ProjectTest::writeData() const {
    using mapcomponent::test::writeShapefile;
    const QString data = QString::fromStdString(dir() + "/data");
    QDir().mkpath(data);
    writeShapefile(data, "pts", wkbPoint, {{"VAL", OFTReal}, {"KIND", OFTString}},
                   {{"POINT (0 0)", {10.0, "a"}},
                    {"POINT (10 10)", {20.0, "b"}},
                    {"POINT (20 20)", {30.0, "a"}}});
    writeShapefile(data, "lines", wkbLineString, {{"VAL", OFTReal}},
                   {{"LINESTRING (0 0, 20 20)", {1.0}}, {"LINESTRING (0 20, 20 0)", {2.0}}});
    writeShapefile(data, "polys", wkbPolygon, {{"VAL", OFTReal}, {"Text", OFTString}},
                   {{"POLYGON ((0 0, 5 0, 5 5, 0 5, 0 0))", {10.0, "one"}},
                    {"POLYGON ((10 10, 15 10, 15 15, 10 15, 10 10))", {20.0, "two"}},
                    {"POLYGON ((15 15, 20 15, 20 20, 15 20, 15 15))", {30.0, "three"}}});
    // Drivers must be registered before the GTiff lookup can find one.
    GDALAllRegister();
    GDALDriver* gtiff = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(gtiff, nullptr);
    GDALDataset* image =
        gtiff->Create((dir() + "/data/img.tif").c_str(), 4, 4, 1, GDT_Byte, nullptr);
    ASSERT_NE(image, nullptr);
    // With the origin at (0, 20), pixels 5 units wide and -5 tall, the 4×4 image spans x 0..20 and
    // y 20..0, the same ground as the shapefiles.
    double transform[6] = {0, 5, 0, 20, 0, -5};
    image->SetGeoTransform(transform);
    // Closing the dataset writes the file to disk.
    GDALClose(image);
}

}  // namespace tractview::core::test
