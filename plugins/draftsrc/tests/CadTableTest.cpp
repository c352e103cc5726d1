// The factory, the folder listing and the feature tables on small DXF
// drawings written for each case.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "plugins/draftsrc/source/CadDataSource.h"
#include "plugins/draftsrc/source/CadDataSourceFactory.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadRecordSet.h"
#include "plugins/draftsrc/source/CadTable.h"
#include "plugins/draftsrc/source/CadWorkspace.h"
#include "plugins/draftsrc/tests/DxfFixture.h"
#include "plugins/framework/Exceptions.h"

namespace draftsrc {
namespace {

using test::AsciiDxf;
using test::Groups;
using test::TemporaryFolder;

std::string Drawing(const std::string& entities, const std::string& blocks = "",
                    const std::string& header = "") {
    std::string text = header.empty() ? "" : "0 SECTION\n2 HEADER\n" + header + "0 ENDSEC\n";
    if (!blocks.empty()) {
        text += "0 SECTION\n2 BLOCKS\n" + blocks + "0 ENDSEC\n";
    }
    return AsciiDxf(Groups(text + "0 SECTION\n2 ENTITIES\n" + entities + "0 ENDSEC\n0 EOF\n"));
}

std::string LwPolyline(int closed, const std::vector<std::pair<double, double>>& points) {
    std::string text = "0 LWPOLYLINE\n8 0\n90 " + std::to_string(points.size()) + "\n70 " +
                       std::to_string(closed) + "\n";
    for (const auto& [x, y] : points) {
        text += "10 " + std::to_string(x) + "\n20 " + std::to_string(y) + "\n";
    }
    return text;
}

std::string Line(double x0, double y0, double x1, double y1) {
    return "0 LINE\n8 0\n10 " + std::to_string(x0) + "\n20 " + std::to_string(y0) + "\n11 " +
           std::to_string(x1) + "\n21 " + std::to_string(y1) + "\n";
}

long CountIn(const TemporaryFolder& folder, const std::string& name, int32_t kind) {
    CadTable table(nullptr, folder.path().string(), name, kind);
    table.Open();
    return table.GetNumRecords();
}

TEST(CadFactory, ChecksTheDatabaseString) {
    TemporaryFolder folder;
    const std::string path = folder.path().string();
    const std::string file = folder.Write("plan.dxf", "");
    struct Case {
        std::string server, database;
        int error;  // 0: accepted
        int32_t kind;
    };
    const Case cases[] = {
        {"", "[cadline]" + path, 0, kCadLines},
        {"", "[CAD]" + path, 0, kCadLines},
        {"", "[CADPOINT]  " + path + "  ", 0, kCadPoints},
        {"", "[CADArea]" + path, 0, kCadAreas},
        {"", "[CADText]" + path, 0, kCadTexts},
        {"server", "[CAD]" + path, 5, 0},
        {"", "[CAD", 5, 0},
        {"", "[CADLine]", 5, 0},
        {"", "[CADSurface]" + path, 5, 0},
        {"", "[CADLine]" + path + "/missing", 7, 0},
        {"", "[CADLine]" + file, 8, 0},
    };
    CadDataSourceFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        EDataSourceFactory::m_lastError = -1;
        EXPECT_EQ(factory.CanConnect(c.server, "user", "password", c.database), c.error == 0);
        EXPECT_EQ(EDataSourceFactory::m_lastError, c.error);
        std::unique_ptr<EDataSource> source =
            factory.CreateDataSource(c.server, "", "", c.database);
        ASSERT_EQ(source != nullptr, c.error == 0);
        if (source) {
            auto& cad = static_cast<CadDataSource&>(*source);
            EXPECT_TRUE(cad.IsOpen());
            EXPECT_EQ(cad.GetFeatureKind(), c.kind);
            EXPECT_EQ(cad.GetFolder(), path);
        }
    }
}

TEST(CadDataSource, NamesItsWorkspaceAfterTheFolder) {
    const std::pair<const char*, const char*> cases[] = {{"[CAD]C:\\data\\cad\\", "cad\\"},
                                                         {"[CAD]C:\\data\\cad", "cad"},
                                                         {"[CAD]/srv/drawings", "drawings"},
                                                         {"[CAD]D:plans", "plans"}};
    for (const auto& [database, name] : cases) {
        CadDataSource source(database);
        std::vector<std::string> names;
        ASSERT_TRUE(source.GetWorkspaceNames(names));
        EXPECT_EQ(names, std::vector<std::string>{name});
        EXPECT_TRUE(source.HasWorkspace(name));
        EXPECT_FALSE(source.HasWorkspace("CAD"));
    }
}

TEST(CadWorkspace, ListsTheDrawingsOfTheFolder) {
    TemporaryFolder folder;
    folder.Write("b.DXF", "");
    folder.Write("a.dgn", "");
    folder.Write("c.Dwg", "");
    folder.Write("notes.txt", "text");
    folder.Write(".hidden.dxf", "");
    std::filesystem::create_directory(folder.path() / "sub.dxf");
    // A design file under another name, known by its first element.
    std::string design(1536, '\0');
    design[0] = 0x08, design[1] = 0x09, design[2] = static_cast<char>(0xFE), design[3] = 0x02;
    folder.Write("design.dat", design);
    const bool dgnSignatureKnown = IsDgnDrawingFile((folder.path() / "design.dat").string());

    CadWorkspace workspace(nullptr, "w", folder.path().string(), kCadLines);
    std::vector<std::string> names;
    ASSERT_TRUE(workspace.GetTableNames(names, nullptr));
    std::vector<std::string> expected = {"a.dgn", "b.DXF", "c.Dwg"};
    if (dgnSignatureKnown) {
        expected.push_back("design.dat");
    }
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(workspace.GetTableNames(names, &ETable::classETable));

    CadWorkspace missing(nullptr, "w", (folder.path() / "nowhere").string(), kCadLines);
    EXPECT_FALSE(missing.GetTableNames(names, nullptr));
}

TEST(CadTable, MissingFilesAndFilesThatAreNotDrawings) {
    TemporaryFolder folder;
    folder.Write("notes.txt", "text");
    folder.Write("plan.dwg", "not read here");
    CadTable missing(nullptr, folder.path().string(), "gone.dxf", kCadLines);
    EXPECT_EQ(missing.GetShapeType(), -2);
    EXPECT_EQ(missing.GetNumRecords(), 0);
    EXPECT_TRUE(missing.GetExtent().IsZero());
    try {
        missing.Open();
        ADD_FAILURE() << "a missing drawing opened";
    } catch (const EFileException& e) {
        EXPECT_EQ(e.m_cause, EFileException::fileNotFound);
    }
    try {
        CadTable text(nullptr, folder.path().string(), "notes.txt", kCadLines);
        ADD_FAILURE() << "a text file made a table";
    } catch (const EFileException& e) {
        EXPECT_EQ(e.m_cause, EFileException::accessDenied);
    }
    // A drawing that cannot be read does not open as an empty table: the
    // data source tells the file and the reason.
    CadDataSource source("[CADArea]" + folder.path().string());
    CadTable unread(&source, folder.path().string(), "plan.dwg", kCadAreas);
    EXPECT_FALSE(unread.Open());
    EXPECT_FALSE(unread.IsOpen());
    EXPECT_EQ(unread.GetNumRecords(), 0);
    EXPECT_TRUE(unread.GetFields().empty());
    long code = 0, extendedCode = 0;
    std::string message, sqlMessage;
    source.QueryExtendedErrorInfo(code, extendedCode, message, sqlMessage);
    EXPECT_NE(code, 0);
    EXPECT_NE(message.find("plan.dwg: not a DWG drawing"), std::string::npos) << message;
}

// Tables on one drawing share it until the file changes; a table made after
// the change reads the file as it is, the older tables keep what they read.
TEST(CadTable, TablesMadeAfterAChangeReadTheDrawingAgain) {
    TemporaryFolder folder;
    const std::string path = folder.Write("plan.dxf", Drawing(Line(0, 0, 1, 1)));
    const std::string where = folder.path().string();
    DrawingCache cache;
    CadTable before(nullptr, where, "plan.dxf", kCadLines, cache);
    ASSERT_TRUE(before.Open());
    CadTable texts(nullptr, where, "plan.dxf", kCadTexts, cache);
    ASSERT_TRUE(texts.Open());
    EXPECT_EQ(texts.GetFeatureSet()->Drawing(), before.GetFeatureSet()->Drawing());

    const auto written = std::filesystem::last_write_time(path);
    folder.Write("plan.dxf", Drawing(Line(0, 0, 1, 1) + Line(1, 1, 2, 0)));
    std::filesystem::last_write_time(path, written + std::chrono::seconds(1));
    CadTable after(nullptr, where, "plan.dxf", kCadLines, cache);
    ASSERT_TRUE(after.Open());
    EXPECT_EQ(after.GetNumRecords(), 2);
    EXPECT_EQ(before.GetNumRecords(), 1);
    EXPECT_NE(after.GetFeatureSet()->Drawing(), before.GetFeatureSet()->Drawing());
}

TEST(CadTable, StandardFieldsComeFirstInOrder) {
    TemporaryFolder folder;
    folder.Write("one.dxf", Drawing(Line(0, 0, 1, 1)));
    CadTable table(nullptr, folder.path().string(), "one.dxf", kCadAreas);
    table.Open();
    std::vector<std::string> names;
    for (const ETableField& field : table.GetFields()) {
        names.push_back(field.m_name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"FeatureId", "Shape", "Entity", "Handle", "Layer",
                                               "Elevation", "Thickness", "Color", "Linetype",
                                               "Linewidth", "Style", "Text"}));
    ETableField shape;
    ASSERT_TRUE(table.GetFieldDefinition("shape", shape));
    EXPECT_EQ(shape.m_type, eFieldTypeShapePolygon);
    EXPECT_EQ(table.GetWorkingDirectory(), folder.path().string());
}

TEST(CadTable, OnlyClosedOutlinesAreAreas) {
    TemporaryFolder folder;
    const std::string square =
        "0 POLYLINE\n8 0\n66 1\n70 0\n"
        "0 VERTEX\n10 0\n20 0\n0 VERTEX\n10 1\n20 0\n"
        "0 VERTEX\n10 1\n20 1\n0 VERTEX\n10 0\n20 0\n0 SEQEND\n";
    const std::string triangle =
        "0 POLYLINE\n8 0\n66 1\n70 0\n"
        "0 VERTEX\n10 0\n20 0\n0 VERTEX\n10 1\n20 0\n"
        "0 VERTEX\n10 0\n20 0\n0 SEQEND\n";
    folder.Write("lw.dxf", Drawing(LwPolyline(1, {{0, 0}, {1, 0}, {1, 1}}) +
                                   LwPolyline(0, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}) +
                                   LwPolyline(0, {{0, 0}, {1, 0}, {1, 1}})));
    folder.Write("poly.dxf", Drawing(square + triangle));
    EXPECT_EQ(CountIn(folder, "lw.dxf", kCadAreas), 2);
    EXPECT_EQ(CountIn(folder, "lw.dxf", kCadLines), 3);
    EXPECT_EQ(CountIn(folder, "lw.dxf", kCadPoints), 0);
    EXPECT_EQ(CountIn(folder, "poly.dxf", kCadAreas), 1);  // three vertices do not make an area
    EXPECT_EQ(CountIn(folder, "poly.dxf", kCadLines), 2);
}

TEST(CadTable, AnonymousBlocksCountOnlyInsideOtherBlocks) {
    TemporaryFolder folder;
    const std::string blocks = "0 BLOCK\n2 *U1\n70 1\n10 0\n20 0\n" + Line(0, 0, 1, 1) +
                               "0 ENDBLK\n"
                               "0 BLOCK\n2 HOLDER\n70 0\n10 0\n20 0\n0 INSERT\n2 *U1\n10 0\n20 0\n"
                               "0 ENDBLK\n"
                               "0 BLOCK\n2 LOOP\n70 0\n10 0\n20 0\n0 INSERT\n2 LOOP\n10 0\n20 0\n"
                               "0 ENDBLK\n";
    folder.Write("blocks.dxf", Drawing("0 INSERT\n2 *U1\n10 5\n20 5\n"
                                       "0 INSERT\n2 HOLDER\n10 5\n20 5\n"
                                       "0 INSERT\n2 LOOP\n10 5\n20 5\n",
                                       blocks));
    CadTable table(nullptr, folder.path().string(), "blocks.dxf", kCadLines);
    table.Open();
    ASSERT_EQ(table.GetNumRecords(), 1);
    EXPECT_EQ(table.GetFeatureSet()->TextValue(1, "Text"), "HOLDER");
    EXPECT_EQ(table.GetShape(1)->GetExtent(), ERectangle(5, 5, 6, 6));
    EXPECT_EQ(CountIn(folder, "blocks.dxf", kCadPoints), 2);  // points take any named block
}

TEST(CadTable, ExtentFromTheHeaderOrFromTheFeatures) {
    TemporaryFolder folder;
    const std::string header = "9 $EXTMIN\n10 0\n20 0\n30 0\n9 $EXTMAX\n10 10\n20 10\n30 0\n";
    folder.Write("header.dxf", Drawing(Line(-5, -5, 20, 30), "", header));
    folder.Write("bounds.dxf", Drawing(Line(-5, -5, 20, 30) + Line(40, 1, 41, 2)));
    folder.Write("empty.dxf", Drawing(""));
    const std::pair<const char*, ERectangle> cases[] = {
        {"header.dxf", {0, 0, 10, 10}},
        {"bounds.dxf", {-5, -5, 41, 30}},
        {"empty.dxf", {0, 0, 100, 100}},
    };
    for (const auto& [name, extent] : cases) {
        CadTable table(nullptr, folder.path().string(), name, kCadLines);
        EXPECT_EQ(table.GetExtent(), extent) << name;
    }
}

// An insert whose extrusion points down is seen from below: its insertion
// point and its block's x axis both turn round, in flat drawings as in 3D ones.
TEST(CadTable, InsertsSeenFromBelowAreMirroredInFlatDrawings) {
    TemporaryFolder folder;
    const std::string header = "9 $EXTMIN\n10 -20\n20 0\n30 0\n9 $EXTMAX\n10 20\n20 10\n30 0\n";
    const std::string blocks =
        "0 BLOCK\n2 FIXTURE\n70 0\n10 0\n20 0\n" + Line(0, 0, 1, 0) + "0 ENDBLK\n";
    const struct {
        const char* extrusion;
        ERectangle line;
        double pointX;
    } cases[] = {
        {"", {10, 5, 11, 5}, 10},
        {"210 0\n220 0\n230 1\n", {10, 5, 11, 5}, 10},
        {"210 0\n220 0\n230 -1\n", {-11, 5, -10, 5}, -10},
    };
    for (const auto& c : cases) {
        folder.Write("plan.dxf", Drawing("0 INSERT\n8 0\n2 FIXTURE\n10 10\n20 5\n30 0\n" +
                                             std::string(c.extrusion),
                                         blocks, header));
        CadTable lines(nullptr, folder.path().string(), "plan.dxf", kCadLines);
        lines.Open();
        ASSERT_EQ(lines.GetNumRecords(), 1);
        EXPECT_EQ(lines.GetShape(1)->GetExtent(), c.line) << c.extrusion;
        CadTable points(nullptr, folder.path().string(), "plan.dxf", kCadPoints);
        points.Open();
        ASSERT_EQ(points.GetNumRecords(), 1);
        EXPECT_EQ(points.GetShape(1)->GetExtent(), ERectangle(c.pointX, 5, c.pointX, 5))
            << c.extrusion;
    }
}

// Without header extents the entities decide whether the drawing is 3D; the
// blocks, read before them, are converted by that same verdict, so a circle
// tilted on its side inside a block keeps its tilt.
TEST(CadTable, BlocksFollowTheFlatnessTheEntitiesDecide) {
    TemporaryFolder folder;
    const std::string blocks =
        "0 BLOCK\n2 TILTED\n70 0\n10 0\n20 0\n30 0\n"
        "0 CIRCLE\n8 0\n10 0\n20 0\n30 0\n40 2\n210 1\n220 0\n230 0\n0 ENDBLK\n";
    const std::string insert = "0 INSERT\n8 0\n2 TILTED\n10 0\n20 0\n30 0\n";
    const std::string raisedLine = "0 LINE\n8 0\n10 50\n20 50\n30 0\n11 51\n21 51\n31 5\n";
    folder.Write("spatial.dxf", Drawing(insert + raisedLine, blocks));
    CadTable table(nullptr, folder.path().string(), "spatial.dxf", kCadLines);
    table.Open();
    ASSERT_EQ(table.GetNumRecords(), 2);
    // A circle in the plane x = 0 seen from above is a stroke along y.
    const ERectangle extent = table.GetShape(1)->GetExtent();
    EXPECT_NEAR(extent.minX, 0, 1e-9);
    EXPECT_NEAR(extent.maxX, 0, 1e-9);
    EXPECT_NEAR(extent.minY, -2, 1e-9);
    EXPECT_NEAR(extent.maxY, 2, 1e-9);
}

TEST(CadTable, AttributeTagsBecomeFieldsTypedByTheirValues) {
    TemporaryFolder folder;
    const std::string blocks = "0 BLOCK\n2 B\n70 0\n10 0\n20 0\n" + Line(0, 0, 1, 1) + "0 ENDBLK\n";
    std::string inserts;
    const std::vector<std::vector<std::string>> values = {
        {"12", "12", "12"}, {"3.5", "3.5", "7"}, {"abc", "1", "8"}};
    for (const auto& row : values) {
        inserts += "0 INSERT\n2 B\n66 1\n10 0\n20 0\n";
        const char* tags[] = {"MIXED", "REAL", "WHOLE"};
        for (int i = 0; i < 3; ++i) {
            inserts +=
                std::string("0 ATTRIB\n10 0\n20 0\n40 1\n2 ") + tags[i] + "\n1 " + row[i] + "\n";
        }
        inserts += "0 SEQEND\n";
    }
    folder.Write("tags.dxf", Drawing(inserts, blocks));
    CadTable table(nullptr, folder.path().string(), "tags.dxf", kCadLines);
    table.Open();
    ASSERT_EQ(table.GetNumRecords(), 3);
    struct Expected {
        const char* name;
        EFieldTypeEnum type;
        long length;
    };
    for (const Expected& e : {Expected{"MIXED", eFieldTypeFixedText, 4},
                              {"REAL", eFieldTypeDouble, 18},
                              {"WHOLE", eFieldTypeInteger, 11}}) {
        ETableField field;
        ASSERT_TRUE(table.GetFieldDefinition(e.name, field)) << e.name;
        EXPECT_EQ(field.m_type, e.type) << e.name;
        EXPECT_EQ(field.m_length, e.length) << e.name;
    }
    EDBValue value;
    ASSERT_TRUE(table.QueryFeatureValue("real", EDBValue::Integer(2), value));
    EXPECT_DOUBLE_EQ(value.GetReal(), 3.5);
    ASSERT_TRUE(table.QueryFeatureValue("MIXED", EDBValue::Integer(3), value));
    EXPECT_EQ(value.GetString(), "abc");
    ASSERT_TRUE(table.QueryFeatureValue("Whole", EDBValue::Integer(2), value));
    EXPECT_EQ(value.GetInteger(), 7);
    EXPECT_FALSE(table.QueryFeatureValue("WHOLE", EDBValue::Integer(4), value));
    EXPECT_FALSE(table.QueryFeatureValue("Nothing", EDBValue::Integer(1), value));
}

}  // namespace
}  // namespace draftsrc
