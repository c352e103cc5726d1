/*
 * Builds small designs in memory with the fixture builders and reads them back through the DGN
 * reader, checking the linked list of records it yields. Each design is a control block followed
 * by hand-laid elements whose fields sit at byte offsets. The helpers at the top wrap the memory
 * read and flatten the next-chain into records or kinds. Further helpers lay out line, line
 * string, text, tag, tag set and level name elements. The tests cover detection, units and origin,
 * each geometry kind, cells and complex chains, damaged input, per-read state across reads and
 * threads, level tables, linkages and tags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "plugins/draftsrc/dgn/DgnReader.h"
#include "plugins/draftsrc/drawings/OpenDrawing.h"
#include "plugins/draftsrc/model/DgnLinkages.h"
#include "plugins/draftsrc/tests/DgnFixture.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

using test::CellHeader2D;
using test::DgnElementBuilder;
using test::DgnFileBuilder;
using test::Line2D;

// All tests but the file-based one go through this memory read, so results do not depend on file
// names or the disk.
std::unique_ptr<CadDrawing> Read(const std::vector<unsigned char>& bytes) {
    return ReadDgnDrawingFromMemory(bytes.data(), bytes.size());
}

// Follows next pointers until null; a null first gives an empty vector, which is how tests check
// that nothing was read.
std::vector<const CadEntity*> List(const CadEntity* first) {
    std::vector<const CadEntity*> records;
    for (const CadEntity* record = first; record != nullptr; record = record->next) {
        records.push_back(record);
    }
    return records;
}

// Comparing kind vectors checks both the number of records and their order in one assertion.
std::vector<int32_t> Kinds(const CadEntity* first) {
    std::vector<int32_t> kinds;
    for (const CadEntity* record : List(first)) {
        kinds.push_back(record->kind);
    }
    return kinds;
}

// Radix-50 words of a name of up to six characters.
uint16_t Radix50(const char* three) {
    // A character's index in this string is its Radix-50 digit: space is 0, 'A' is 1, '$' is 27
    // and '0' is 30.
    static const std::string kDigits = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.*0123456789";
    unsigned value = 0;
    for (int i = 0; i < 3; ++i) {
        // Three base-40 digits, the first most significant: "A1 " gives (1 * 40 + 31) * 40 + 0 =
        // 2840, the same as 1 * 1600 + 31 * 40 in the numbers test.
        value = value * 40 + static_cast<unsigned>(kDigits.find(three[i]));
    }
    return static_cast<uint16_t>(value);
}

DgnElementBuilder Line3D(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
    // A type 3 element of 60 bytes in the three-coordinate layout: the start at bytes 36, 40 and
    // 44, the end at 48, 52 and 56.
    DgnElementBuilder line(3, 1, 60);
    line.Int32(36, x1).Int32(40, y1).Int32(44, z1);
    return line.Int32(48, x2).Int32(52, y2).Int32(56, z2);
}

DgnElementBuilder LineString2D(int type, const std::vector<std::pair<int32_t, int32_t>>& points) {
    // The element is 38 bytes plus 8 per vertex, with the count word at 36 and each x and y at 38
    // + 8i and 42 + 8i; two points make 54 bytes.
    DgnElementBuilder string(type, 1, 38 + 8 * points.size());
    string.Word(36, static_cast<uint16_t>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        string.Int32(38 + 8 * i, points[i].first).Int32(42 + 8 * i, points[i].second);
    }
    return string;
}

DgnElementBuilder Text2D(int font, int32_t height, int32_t x, int32_t y, const std::string& text) {
    // Characters start at byte 60 and are padded to whole words, so "Ore" takes 4 bytes for a
    // 64-byte element; font byte at 36, height at 42, origin at 50 and 54, character count at 58.
    DgnElementBuilder element(17, 1, 60 + (text.size() + 1) / 2 * 2);
    element.Byte(36, static_cast<uint8_t>(font)).Int32(42, height).Int32(50, x).Int32(54, y);
    return element.Byte(58, static_cast<uint8_t>(text.size())).Bytes(60, text);
}

// A tag on element target of set setId, number tag, holding an integer.
DgnElementBuilder IntegerTag(int32_t target, int32_t setId, uint16_t tag, int32_t value,
                             int32_t offsetX = 0, int32_t offsetY = 0) {
    // A type 37 element of 164 bytes: target at 44, offsets at 56 and 60, set at 68, tag number at
    // 72, value type 3 at 74 and the value at 154. Tests overwrite 74 and 154 to try other value
    // types.
    DgnElementBuilder element(37, 1, 164);
    element.Plain32(44, target).Plain32(56, offsetX).Plain32(60, offsetY).Plain32(68, setId);
    return element.Word(72, tag).Word(74, 3).Plain32(154, value);
}

// One definition in a tag set; its number is matched against a tag element's word at 72, and its
// type shows up as the attribute's flags in the tests below.
struct TagDefinition {
    std::string name;
    uint16_t number;
    uint16_t type;
    std::string defaultValue;  // the stored bytes
};

DgnElementBuilder TagSet(int32_t setId, const std::string& name,
                         const std::vector<TagDefinition>& tags) {
    // The set name is followed by two zero bytes before the first definition begins.
    std::string body = name + '\0' + '\0';
    for (const TagDefinition& tag : tags) {
        body += tag.name + '\0';
        // The tag number is stored low byte first.
        body += static_cast<char>(tag.number);
        body += static_cast<char>(tag.number >> 8);
        body += "prompt";
        body += '\0';
        body += static_cast<char>(tag.type);
        body += '\0';
        // The type byte is followed by one zero byte and then five more, so each default value
        // starts at a fixed distance from its type.
        body += std::string(5, '\0');
        body += tag.defaultValue;
    }
    // A type 66 element on level 24, with the definition count at 44 and the body at 48 padded to
    // whole words; Association gives the set the identifier that tag elements name at 68.
    DgnElementBuilder element(66, 24, 48 + (body.size() + 1) / 2 * 2);
    element.Word(44, static_cast<uint16_t>(tags.size())).Bytes(48, body);
    return element.Association(setId);
}

DgnElementBuilder LevelNames(const std::vector<std::pair<uint16_t, std::string>>& entries) {
    // Each entry takes 104 bytes, a level number word and then the name, after the count word at
    // 40; two entries make 42 + 208 = 250 bytes.
    DgnElementBuilder element(66, 6, 42 + 104 * entries.size());
    element.Word(40, static_cast<uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        element.Word(42 + 104 * i, entries[i].first).Bytes(44 + 104 * i, entries[i].second);
    }
    return element;
}

TEST(DgnReader, SignatureWhateverTheName) {
    test::TemporaryFolder folder;
    const auto asText = [](const std::vector<unsigned char>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    const std::vector<unsigned char> design =
        DgnFileBuilder().ControlBlock(false).Add(Line2D(0, 0, 5, 5)).Build();
    const std::string plan = folder.Write("plan.xyz", asText(design));
    // Detection reads the bytes, not the extension, so a design saved as plan.xyz is still found
    // and opened.
    EXPECT_TRUE(IsDgnFile(plan));
    const std::unique_ptr<CadDrawing> drawing = OpenDrawing(plan);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->sourceKind, kCadSourceDgn);
    EXPECT_EQ(Kinds(drawing->firstEntity), std::vector<int32_t>{kCadFlatLine});

    std::vector<unsigned char> wrongLength = design;
    // Only the third byte changes, so the failure below comes from the header's length alone.
    wrongLength[2] = 0xFD;  // 765 words to follow
    EXPECT_FALSE(IsDgnFile(folder.Write("a.dgn", asText(wrongLength))));
    // Three bytes are too few to hold the header that detection checks.
    EXPECT_FALSE(IsDgnFile(folder.Write("short.dgn", asText(design).substr(0, 3))));
    EXPECT_FALSE(IsDgnFile((folder.path() / "missing.dgn").string()));
    // A missing path or a folder gives a null drawing rather than an empty one.
    EXPECT_EQ(ReadDgnDrawing((folder.path() / "missing.dgn").string()), nullptr);
    EXPECT_EQ(ReadDgnDrawing(folder.path().string()), nullptr);  // a folder is no design
}

TEST(DgnReader, ControlBlockSetsDimensionUnitsAndOrigin) {
    // 10 subunits of 100 units of resolution: 1000 per master unit.
    const auto flat = Read(DgnFileBuilder()
                               .ControlBlock(false, 10, 100, 1000, -2000, 0)
                               .Add(Line2D(3000, 2000, 1000, -2000))
                               .Build());
    EXPECT_FALSE(flat->Is3D());
    const auto* line = EntityAs<CadFlatLine>(flat->firstEntity);
    ASSERT_NE(line, nullptr);
    // Traced: the start (3000, 2000) minus the origin (1000, -2000), divided by 1000 per master
    // unit, gives (2, 4); the end (1000, -2000) lands on (0, 0).
    EXPECT_DOUBLE_EQ(line->start.x, 2);
    EXPECT_DOUBLE_EQ(line->start.y, 4);
    EXPECT_DOUBLE_EQ(line->end.x, 0);
    EXPECT_DOUBLE_EQ(line->end.y, 0);

    // Bit 6 of the first byte: the three-coordinate layouts.
    const auto solid = Read(DgnFileBuilder()
                                .ControlBlock(true, 0, 5, 0, 0, 10)  // scale 0 is taken as 1
                                .Add(Line3D(1, 2, 3, 4, 5, 6))
                                .Build());
    EXPECT_TRUE(solid->Is3D());
    const auto* line3 = EntityAs<Cad3DLine>(solid->firstEntity);
    ASSERT_NE(line3, nullptr);
    // With the scale taken as 1 and the z origin at 10, the stored z of 3 becomes 3 - 10 = -7; the
    // end x of 4 stays 4 because the x origin is 0.
    EXPECT_DOUBLE_EQ(line3->start.z, -7);
    EXPECT_DOUBLE_EQ(line3->end.x, 4);

    // Only the first control block counts.
    const auto twice = Read(
        DgnFileBuilder().ControlBlock(false).ControlBlock(true).Add(Line2D(0, 0, 1, 1)).Build());
    // The second block asks for 3D but is ignored, so the flat line layout still applies.
    EXPECT_FALSE(twice->Is3D());
    EXPECT_EQ(Kinds(twice->firstEntity), std::vector<int32_t>{kCadFlatLine});
}

TEST(DgnReader, LinesWithEqualEndsArePoints) {
    // In 2D, equal ends give a point record with elevation 0.
    const auto flat = Read(DgnFileBuilder().ControlBlock(false).Add(Line2D(7, 8, 7, 8)).Build());
    const auto* point = EntityAs<CadPointRecord>(flat->firstEntity);
    ASSERT_NE(point, nullptr);
    EXPECT_DOUBLE_EQ(point->position.x, 7);
    EXPECT_DOUBLE_EQ(point->elevation, 0);

    const auto solid = Read(DgnFileBuilder()
                                .ControlBlock(true)
                                .Add(Line3D(7, 8, 9, 7, 8, 9))
                                .Add(Line3D(7, 8, 9, 7, 8, 10))
                                .Build());
    // The 3D point keeps its z of 9 as elevation, while ends that differ only in z still make a
    // line.
    EXPECT_EQ(Kinds(solid->firstEntity), (std::vector<int32_t>{kCadPoint, kCad3DLine}));
    // Checking the kind before the cast makes a wrong record fail the comparison instead of being
    // read as a point.
    EXPECT_DOUBLE_EQ(solid->firstEntity->kind == kCadPoint
                         ? static_cast<const CadPointRecord*>(solid->firstEntity)->elevation
                         : 0,
                     9);
}

TEST(DgnReader, EllipsesAndArcs) {
    // Type 15 with equal radii at 36 and 44 gives a circle; the rotation is at 52 and the centre
    // at 56 and 64.
    DgnElementBuilder circle(15, 1, 72);
    circle.Real(36, 5).Real(44, 5).Real(56, 10).Real(64, 20);
    DgnElementBuilder ellipse(15, 1, 72);
    // Unequal radii make a full ellipse, and 30 * 360000 gives a rotation of π/6.
    ellipse.Real(36, 6).Real(44, 3).Int32(52, 30 * 360000).Real(56, 1).Real(64, 2);
    DgnElementBuilder fullArc(16, 1, 80);
    // Type 16 holds the start angle at 36, the sweep at 40, the radii at 44 and 52 and the centre
    // at 64 and 72; this sweep of 0 gives a full turn from 45 degrees.
    fullArc.Int32(36, 45 * 360000).Int32(40, 0).Real(44, 2).Real(52, 2).Real(64, 3).Real(72, 4);
    DgnElementBuilder ellipticalArc(16, 1, 80);
    // Unequal radii make an elliptical arc, whose end parameter is its 90-degree sweep.
    ellipticalArc.Int32(36, 0).Int32(40, 90 * 360000).Real(44, 4).Real(52, 2);
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(circle)
                                  .Add(ellipse)
                                  .Add(fullArc)
                                  .Add(ellipticalArc)
                                  .Build());
    const std::vector<const CadEntity*> records = List(drawing->firstEntity);
    ASSERT_EQ(Kinds(drawing->firstEntity),
              (std::vector<int32_t>{kCadFlatCircle, kCadFlatFullEllipse, kCadFlatArc,
                                    kCadFlatEllipticalArc}));
    const auto* c = EntityAs<CadFlatCircle>(records[0]);
    EXPECT_DOUBLE_EQ(c->radius, 5);
    EXPECT_DOUBLE_EQ(c->centre.y, 20);
    const auto* e = EntityAs<CadFlatEllipse>(records[1]);
    EXPECT_DOUBLE_EQ(e->majorRadius, 6);
    EXPECT_DOUBLE_EQ(e->minorRadius, 3);
    EXPECT_NEAR(e->rotation, M_PI / 6, 1e-12);
    const auto* a = EntityAs<CadFlatArc>(records[2]);
    EXPECT_NEAR(a->startAngle, M_PI / 4, 1e-12);
    EXPECT_NEAR(a->endAngle - a->startAngle, 2 * M_PI, 1e-9);  // a sweep of 0: full turn
    const auto* ea = EntityAs<CadFlatEllipse>(records[3]);
    EXPECT_NEAR(ea->endParameter, M_PI / 2, 1e-12);

    // In 3D the axes come from the quaternion and the centre is expressed in them.
    const auto half = static_cast<int32_t>(std::lround(2147483647 * std::sqrt(0.5)));
    DgnElementBuilder circle3(15, 1, 92);
    // The words at 52 and 64 form the quaternion (half, 0, 0, half), whose axes are X = (0, -1, 0)
    // and Y = (1, 0, 0).
    circle3.Real(36, 5).Real(44, 5).Int32(52, half).Int32(64, half);
    // The stored centre (10, 20, 30) is projected onto those axes: its dot product with X is -20
    // and with Y is 10. Its z of 30 also becomes the elevation.
    circle3.Real(68, 10).Real(76, 20).Real(84, 30);
    const auto solid = Read(DgnFileBuilder().ControlBlock(true).Add(circle3).Build());
    const auto* c3 = EntityAs<Cad3DCircle>(solid->firstEntity);
    ASSERT_NE(c3, nullptr);
    EXPECT_NEAR(c3->axes.x.y, -1, 1e-9);
    EXPECT_NEAR(c3->centre.x, -20, 1e-6);  // X = (0, -1, 0)
    EXPECT_NEAR(c3->centre.y, 10, 1e-6);   // Y = (1, 0, 0)
    EXPECT_NEAR(c3->centre.z, 30, 1e-6);
    EXPECT_DOUBLE_EQ(c3->elevation, 30);
}

TEST(DgnReader, LineStringsShapesAndCurves) {
    // A curve of six vertices keeps the middle two once the first two and last two are taken out.
    const std::vector<std::pair<int32_t, int32_t>> six = {{0, 0}, {1, 1}, {2, 2},
                                                          {3, 3}, {4, 4}, {5, 5}};
    // A two-point line string that claims 5000 vertices.
    DgnElementBuilder overstated = LineString2D(4, {{0, 0}, {9, 9}});
    overstated.Word(36, 5000);  // more vertices than the element holds
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(LineString2D(11, six))
                                  .Add(LineString2D(6, {{0, 0}, {4, 0}, {4, 4}, {0, 0}}))
                                  .Add(LineString2D(11, {{0, 0}, {1, 1}, {2, 2}}))
                                  .Add(overstated)
                                  .Build());
    const std::vector<const CadEntity*> records = List(drawing->firstEntity);
    ASSERT_EQ(records.size(), 4u);
    const auto* curve = EntityAs<CadFlatLineString>(records[0]);
    ASSERT_EQ(curve->vertexCount, 2);  // the first two and last two steer the ends
    EXPECT_DOUBLE_EQ(curve->vertices[0].x, 2);
    EXPECT_DOUBLE_EQ(curve->vertices[1].x, 3);
    EXPECT_EQ(curve->subtype, kCadLineStringCurve);
    const auto* shape = EntityAs<CadFlatLineString>(records[1]);
    EXPECT_EQ(shape->subtype, kCadLineStringShape);
    EXPECT_EQ(shape->closed, 1);
    // A curve of three vertices has none left once two are taken from each end.
    EXPECT_EQ(EntityAs<CadFlatLineString>(records[2])->vertexCount, 0);
    // The claimed 5000 is cut to the two vertices the element actually holds.
    EXPECT_EQ(EntityAs<CadFlatLineString>(records[3])->vertexCount, 2);
}

TEST(DgnReader, TextsAndFonts) {
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(Text2D(40, 1000, 10, 20, "Ore"))
                                  .Add(Text2D(60, 1000, 10, 20, "Dyke"))
                                  .Build());
    const std::vector<const CadEntity*> records = List(drawing->firstEntity);
    ASSERT_EQ(records.size(), 2u);
    const auto* text = EntityAs<CadTextRecord>(records[0]);
    EXPECT_DOUBLE_EQ(text->height, 6);
    EXPECT_STREQ(text->text, "Ore");
    EXPECT_DOUBLE_EQ(text->alignment.y, 20);
    EXPECT_EQ(text->verticalJustification, 1);
    // Font 40 maps to the style named Architectural and font 60 to Standard.
    EXPECT_STREQ(drawing->TextStyle(text->textStyle)->name, "Architectural");
    EXPECT_STREQ(drawing->TextStyle(EntityAs<CadTextRecord>(records[1])->textStyle)->name,
                 "Standard");
    // The drawing carries 8 linetypes and 18 text styles even though the design defines none.
    EXPECT_EQ(drawing->linetypes.size(), 8u);
    EXPECT_STREQ(drawing->Linetype(7)->name, "Long dash-short dash");
    EXPECT_EQ(drawing->textStyles.size(), 18u);

    // A character count beyond the element's end is cut there.
    DgnElementBuilder overlong = Text2D(0, 1000, 0, 0, "ab");
    // The count byte is raised to 200 while the element still ends after two characters.
    overlong.Byte(58, 200);
    const auto cut = Read(DgnFileBuilder().ControlBlock(false).Add(overlong).Build());
    EXPECT_STREQ(EntityAs<CadTextRecord>(cut->firstEntity)->text, "ab");

    // Eight-bit characters come out as UTF-8.
    const auto accented =
        Read(DgnFileBuilder().ControlBlock(false).Add(Text2D(0, 1000, 0, 0, "Ni\xf1o")).Build());
    // The byte 0xF1 becomes the two-byte UTF-8 sequence C3 B1.
    EXPECT_STREQ(EntityAs<CadTextRecord>(accented->firstEntity)->text, "Ni\xc3\xb1o");
}

TEST(DgnReader, CellsOwnTheirComponents) {
    const DgnElementBuilder inner1 = Line2D(0, 0, 1, 0);
    const DgnElementBuilder inner2 = Line2D(0, 0, 0, 1);
    // The nested header's length of 52 covers only inner2.
    const DgnElementBuilder nested = CellHeader2D(Radix50("IN "), Radix50("   "), 3, 4, 52);
    // The outer length 52 + 92 + 52 covers inner1, the nested 92-byte header and inner2, so the
    // last line lies outside and becomes the second top-level record.
    const auto drawing =
        Read(DgnFileBuilder()
                 .ControlBlock(false)
                 .Add(CellHeader2D(Radix50("A1 "), Radix50("   "), 10, 20, 52 + 92 + 52))
                 .Add(inner1)
                 .Add(nested)
                 .Add(inner2)
                 .Add(Line2D(5, 5, 6, 6))
                 .Build());
    ASSERT_EQ(Kinds(drawing->firstEntity), (std::vector<int32_t>{kCadCell, kCadFlatLine}));
    const auto* cell = EntityAs<CadCell>(drawing->firstEntity);
    // The name words "A1 " and "   " give "A1", without the trailing spaces.
    EXPECT_STREQ(cell->name, "A1");
    EXPECT_DOUBLE_EQ(cell->origin.y, 20);
    ASSERT_EQ(Kinds(cell->firstComponent), (std::vector<int32_t>{kCadFlatLine, kCadCell}));
    const auto* inner = EntityAs<CadCell>(cell->firstComponent->next);
    EXPECT_STREQ(inner->name, "IN");
    EXPECT_EQ(Kinds(inner->firstComponent), std::vector<int32_t>{kCadFlatLine});
}

TEST(DgnReader, CellLengthsDecideWhatIsRead) {
    // A cell holding one short line keeps it.
    const auto one = Read(DgnFileBuilder()
                              .ControlBlock(false)
                              .Add(CellHeader2D(Radix50("ONE"), 0, 0, 0, 52))
                              .Add(Line2D(0, 0, 1, 1))
                              .Build());
    ASSERT_EQ(Kinds(one->firstEntity), std::vector<int32_t>{kCadCell});
    EXPECT_EQ(Kinds(EntityAs<CadCell>(one->firstEntity)->firstComponent),
              std::vector<int32_t>{kCadFlatLine});

    // A cell without components is passed over.
    const auto empty = Read(DgnFileBuilder()
                                .ControlBlock(false)
                                .Add(CellHeader2D(Radix50("NIL"), 0, 0, 0, 0))
                                .Add(Line2D(0, 0, 1, 1))
                                .Build());
    // A length of 0 owns nothing, so the header gives no record and the line after it is read at
    // top level.
    EXPECT_EQ(Kinds(empty->firstEntity), std::vector<int32_t>{kCadFlatLine});

    // A cell that claims more than the file holds ends the read; what came
    // before stays.
    const auto beyond = Read(DgnFileBuilder()
                                 .ControlBlock(false)
                                 .Add(Line2D(0, 0, 1, 1))
                                 .Add(CellHeader2D(Radix50("BIG"), 0, 0, 0, 60000))
                                 .Add(Line2D(0, 0, 2, 2))
                                 .Build());
    // The 60000-byte cell reaches past the file's end: the first line stays, and the cell and the
    // line after it are lost.
    EXPECT_EQ(Kinds(beyond->firstEntity), std::vector<int32_t>{kCadFlatLine});

    // Shared cell definitions are skipped with their components.
    DgnElementBuilder shared(34, 0, 60);
    // Word 36 holds (60 - 38 + 52) / 2 = 37 words, the rest of this element after byte 38 plus one
    // 52-byte line. The first line goes with the definition, and only the line ending at x 3
    // remains.
    shared.Word(36, static_cast<uint16_t>((60 - 38 + 52) / 2));
    const auto skipped = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(shared)
                                  .Add(Line2D(0, 0, 1, 1))
                                  .Add(Line2D(0, 0, 3, 3))
                                  .Build());
    ASSERT_EQ(Kinds(skipped->firstEntity), std::vector<int32_t>{kCadFlatLine});
    EXPECT_DOUBLE_EQ(EntityAs<CadFlatLine>(skipped->firstEntity)->end.x, 3);
}

TEST(DgnReader, DeepNestingIsBounded) {
    // Two hundred cells, each the only component of the one before.
    constexpr int kDepth = 200;
    DgnFileBuilder builder;
    builder.ControlBlock(false);
    for (int i = 0; i < kDepth; ++i) {
        // Cell i claims the 199 - i headers after it at 92 bytes each, plus the first line. Each
        // cell is thus the only component of the one before, and the second line lies outside all
        // of them.
        builder.Add(CellHeader2D(Radix50("DEE"), Radix50("P  "), i, i,
                                 static_cast<std::size_t>(kDepth - 1 - i) * 92 + 52));
    }
    builder.Add(Line2D(0, 0, 1, 1)).Add(Line2D(0, 0, 2, 2));
    const auto drawing = Read(builder.Build());
    int depth = 0;
    const CadEntity* record = drawing->firstEntity;
    while (const auto* cell = EntityAs<CadCell>(record)) {
        ++depth;
        record = cell->firstComponent;
    }
    EXPECT_GT(depth, 1);
    // Nesting stops somewhere between the two bounds; the test fixes no exact depth.
    EXPECT_LT(depth, kDepth);
    // The element after the outermost cell is still read.
    ASSERT_NE(drawing->firstEntity, nullptr);
    EXPECT_EQ(Kinds(drawing->firstEntity->next), std::vector<int32_t>{kCadFlatLine});
}

TEST(DgnReader, ComplexChainsReadTheirComponents) {
    DgnElementBuilder chain(12, 7, 44);
    // Word 36 is 52, which in words matches the two 52-byte lines that follow, and word 38 gives 2
    // components. The complex record keeps colour 12 and linetype 5 from Symbology, and level 7
    // from the header.
    chain.Word(36, 26 * 2).Word(38, 2).Symbology(12, 3, 5);
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(chain)
                                  .Add(Line2D(0, 0, 1, 0))
                                  .Add(Line2D(1, 0, 1, 1))
                                  .Add(Line2D(5, 5, 6, 6))
                                  .Build());
    ASSERT_EQ(Kinds(drawing->firstEntity), (std::vector<int32_t>{kCadComplex, kCadFlatLine}));
    const auto* complex = EntityAs<CadComplex>(drawing->firstEntity);
    EXPECT_EQ(complex->subtype, kCadComplexChain);
    EXPECT_EQ(complex->colour, 12);
    EXPECT_EQ(complex->layer, 7);
    EXPECT_EQ(complex->linetype, 5);
    EXPECT_EQ(Kinds(complex->firstComponent), (std::vector<int32_t>{kCadFlatLine, kCadFlatLine}));
}

TEST(DgnReader, ElementsThatGiveNoRecord) {
    DgnElementBuilder huge(3, 1, 2 * 1100);  // longer than the element buffer
    huge.Int32(36, 1).Int32(44, 2);
    // A type 7 element that carries no fields.
    DgnElementBuilder textNode(7, 1, 60);
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(Line2D(0, 0, 1, 1).Deleted())
                                  .Add(Line2D(0, 0, 2, 2).Class(2))
                                  .Add(huge)
                                  .Add(textNode)
                                  .Add(Line2D(0, 0, 3, 3).Class(1))
                                  .Build());
    // Of five elements only the class 1 line survives. The deleted, class 2, oversized and type 7
    // elements give nothing, and reading carries on past each.
    ASSERT_EQ(Kinds(drawing->firstEntity), std::vector<int32_t>{kCadFlatLine});
    EXPECT_DOUBLE_EQ(EntityAs<CadFlatLine>(drawing->firstEntity)->end.x, 3);
}

TEST(DgnReader, DamageEndsTheReadAndKeepsWhatCameBefore) {
    const std::vector<unsigned char> design = DgnFileBuilder()
                                                  .ControlBlock(false)
                                                  .Add(Line2D(0, 0, 1, 1))
                                                  .Add(CellHeader2D(Radix50("C  "), 0, 0, 0, 52))
                                                  .Add(Line2D(0, 0, 2, 2))
                                                  .Add(Text2D(1, 1000, 0, 0, "end"))
                                                  .Build(false);
    const std::size_t firstLineEnd = 2 * 768 + 52;
    const std::size_t cellEnd = firstLineEnd + 92 + 52;
    // Every prefix, from empty to the whole file, must still give a drawing. A record appears only
    // once all its bytes are present, so the final text counts only at the last byte.
    for (std::size_t size = 0; size <= design.size(); ++size) {
        const std::vector<unsigned char> prefix(design.begin(), design.begin() + size);
        const auto drawing = Read(prefix);
        ASSERT_NE(drawing, nullptr);
        const std::size_t records = List(drawing->firstEntity).size();
        const std::size_t expected = size < firstLineEnd    ? 0
                                     : size < cellEnd       ? 1
                                     : size < design.size() ? 2
                                                            : 3;
        EXPECT_EQ(records, expected) << size;
    }
}

TEST(DgnReader, StateBelongsToOneRead) {
    const std::vector<unsigned char> solid =
        DgnFileBuilder().ControlBlock(true, 10, 10).Add(Line3D(0, 0, 0, 100, 100, 100)).Build();
    const std::vector<unsigned char> flat =
        DgnFileBuilder().Add(Line2D(0, 0, 100, 100)).Build();  // no control block: flat, scale 1
    // Had the 3D flag or the 10 * 10 scale carried over from this read, the flat line below would
    // come out in the wrong layout or scale.
    ASSERT_TRUE(Read(solid)->Is3D());
    const auto after = Read(flat);
    EXPECT_FALSE(after->Is3D());
    ASSERT_NE(EntityAs<CadFlatLine>(after->firstEntity), nullptr);
    EXPECT_DOUBLE_EQ(EntityAs<CadFlatLine>(after->firstEntity)->end.x, 100);

    // Reads side by side give what they give alone.
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 50; ++round) {
                // Even threads read the 3D design, whose end z of 100 divided by 10 * 10 gives 1;
                // odd threads read the flat one with end x 100.
                const auto drawing = Read(i % 2 == 0 ? solid : flat);
                const auto* line3 = EntityAs<Cad3DLine>(drawing->firstEntity);
                const auto* line2 = EntityAs<CadFlatLine>(drawing->firstEntity);
                const bool right = i % 2 == 0 ? line3 != nullptr && line3->end.z == 1
                                              : line2 != nullptr && line2->end.x == 100;
                // Each thread writes only its own slot of ok, so the counters need no lock; all
                // eight must reach 50.
                ok[i] += right ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ok, std::vector<int>(8, 50));
}

TEST(DgnReader, LevelTables) {
    DgnElementBuilder symbology(10, 0, 156);
    // The element holds one word per level from byte 28, so level 3 sits at 28 + 2 * 3 = 34: high
    // byte 0x2A, low byte 3.
    symbology.Word(28 + 2 * 3, 0x2A03);  // level 3: colour 42, line style 3
    DgnElementBuilder colours(5, 1, 806);
    // The 768-byte colour table starts at 38, so 38 + 767 = 805 is the last byte of the 806-byte
    // element.
    colours.Byte(38, 255).Byte(38 + 767, 9);
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(LevelNames({{3, "Veins"}, {0, "Zero"}, {64, "Beyond"}}))
                                  .Add(LevelNames({{3, "Again"}, {5, "Faults"}}))
                                  .Add(symbology)
                                  .Add(colours)
                                  .Build());
    // There are 64 layers however many names are given. Names for levels 0 and 64 are dropped, and
    // of the two names for level 3 the first is kept.
    ASSERT_EQ(drawing->LayerCount(), 64);
    EXPECT_STREQ(drawing->Layer(3)->name, "Veins");  // the first name stays
    EXPECT_STREQ(drawing->Layer(5)->name, "Faults");
    EXPECT_STREQ(drawing->Layer(0)->name, "");  // level 0 never takes a name
    EXPECT_STREQ(drawing->Layer(63)->name, "");
    EXPECT_EQ(drawing->Layer(3)->colour, 42);
    EXPECT_EQ(drawing->Layer(3)->linetype, 3);
    // Level 4 has a zero symbology word, so its colour is 0.
    EXPECT_EQ(drawing->Layer(4)->colour, 0);
    ASSERT_NE(drawing->colourTable, nullptr);
    EXPECT_EQ(drawing->colourTable[0], 255);
    EXPECT_EQ(drawing->colourTable[767], 9);

    // Group data on another level is no colour table.
    DgnElementBuilder other(5, 2, 806);
    // The same element type on level 2 leaves colourTable null.
    EXPECT_EQ(Read(DgnFileBuilder().ControlBlock(false).Add(other).Build())->colourTable, nullptr);
}

TEST(DgnReader, LinkagesOfEachKind) {
    struct Case {
        std::vector<uint16_t> words;
        DgnLinkage expected;  // kind 0: none
    };
    // Kinds 1, 2, 3, 5 and 6 need six or more words without the user-data bit.
    const auto sixWords = [](uint16_t userId) {
        return std::vector<uint16_t>{0x0005, userId, 0, 0x0021, 0x5678, 0x1234};
    };
    // In the four-word cases the first takes the entity 0x17 from word 1 and joins words 2 and 3
    // into 0x123456. The second takes entity 9 from word 3 and link 0x42 from word 2. A first word
    // of 0x1005 instead of 0x0005 gives no linkage even with six words.
    const Case cases[] = {
        {sixWords(0x3948), {kDgnLinkInformix, 0x21, 0x12345678}},
        {sixWords(0x6091), {kDgnLinkOracle, 0x21, 0x12345678}},
        {sixWords(0x1971), {kDgnLinkDBase, 0x21, 0x12345678}},
        {sixWords(0x5E62), {kDgnLinkOdbc, 0x21, 0x12345678}},
        {sixWords(0x71FB), {kDgnLinkRis, 0x21, 0x12345678}},
        {{0x0000, 0x0017, 0x3456, 0x0012}, {kDgnLinkDmrs, 0x17, 0x123456}},
        {{0x0003, 0x0020, 0x0042, 0x0009}, {kDgnLinkFrame, 9, 0x42}},
        {{0x0003, 0x1111, 0x0042, 0x0009}, {0, 0, 0}},  // unknown identifier, first byte not 0
        {{0x1005, 0x5E62, 0, 0x0021, 0x5678, 0x1234}, {0, 0, 0}},  // user data of six words
    };
    for (const Case& c : cases) {
        const auto drawing = Read(DgnFileBuilder()
                                      .ControlBlock(false)
                                      .Add(Line2D(0, 0, 1, 1).Attributes(c.words))
                                      .Build());
        const auto* line = GraphicOf(drawing->firstEntity);
        ASSERT_NE(line, nullptr);
        if (c.expected.kind == 0) {
            // A case without a linkage must leave extra null rather than holding an empty list.
            EXPECT_EQ(line->extra, nullptr) << std::hex << c.words[1];
            continue;
        }
        ASSERT_EQ(DgnLinkageCount(line->extra), 1) << std::hex << c.words[1];
        const DgnLinkage linkage = DgnLinkageAt(line->extra, 0);
        EXPECT_EQ(linkage.kind, c.expected.kind);
        EXPECT_EQ(linkage.entity, c.expected.entity);
        EXPECT_EQ(linkage.link, c.expected.link);
    }
}

TEST(DgnReader, LinkageListsAssociationsAndLimits) {
    // Four zero words are passed over; duplicates are kept once; the
    // association identifier becomes the handle.
    DgnElementBuilder line = Line2D(0, 0, 1, 1);
    // The zero-word list is skipped, the second 0x17 list is dropped as a duplicate, and 0x18
    // becomes the second linkage.
    line.Attributes({0, 0, 0, 0})
        .Attributes({0x0000, 0x0017, 0x0001, 0x0000})
        .Attributes({0x0000, 0x0017, 0x0001, 0x0000})
        .Attributes({0x0000, 0x0018, 0x0001, 0x0000})
        .Association(77);
    // More linkages than a list holds.
    DgnElementBuilder many = Line2D(0, 0, 2, 2);
    // The 200 entity numbers are distinct, so only the cap shortens this list.
    for (uint16_t i = 0; i < 200; ++i) {
        many.Attributes({0x0000, i, 0x0001, 0x0000});
    }
    // Inside a cell nothing is taken.
    DgnElementBuilder component = Line2D(0, 0, 3, 3);
    component.Association(5).Attributes({0x0000, 0x0017, 0x0001, 0x0000});
    // The cell header's length is the component's own built size, so exactly that line belongs to
    // the cell.
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(line)
                                  .Add(many)
                                  .Add(CellHeader2D(0, 0, 0, 0, component.Build().size()))
                                  .Add(component)
                                  .Build());
    const std::vector<const CadEntity*> records = List(drawing->firstEntity);
    ASSERT_EQ(records.size(), 3u);
    const auto* first = GraphicOf(records[0]);
    // The association identifier 77 becomes the handle.
    EXPECT_EQ(first->handle, 77u);
    ASSERT_EQ(DgnLinkageCount(first->extra), 2);
    EXPECT_EQ(DgnLinkageAt(first->extra, 1).entity, 0x18);
    EXPECT_EQ(DgnLinkageCount(GraphicOf(records[1])->extra), kDgnMaxLinkages);
    const auto* inner = GraphicOf(EntityAs<CadCell>(records[2])->firstComponent);
    // Inside a cell both the association and the linkage are ignored, leaving handle 0 and extra
    // null.
    EXPECT_EQ(inner->handle, 0u);
    EXPECT_EQ(inner->extra, nullptr);
}

TEST(DgnReader, TagsFindTheirElementAndTheirSet) {
    const std::vector<TagDefinition> parcel = {
        {"owner", 1, 1, std::string("nobody") + '\0'},
        {"value", 2, 3, std::string(4, '\0')},
    };
    // Value type 9 is not a known type, so despite the 1234 stored the test expects integer 0.
    DgnElementBuilder unknownType = IntegerTag(1, 50, 1, 0);
    unknownType.Word(74, 9).Plain32(154, 1234);
    // Control block arguments of 1 and 1 keep coordinates unscaled, so offsets add directly to the
    // line's start.
    const auto drawing =
        Read(DgnFileBuilder()
                 .ControlBlock(false, 1, 1)
                 .Add(Line2D(100, 200, 300, 400).Association(1))
                 .Add(IntegerTag(1, 50, 2, 17, 5, 6))  // before its set: named at the end
                 .Add(Line2D(0, 0, 9, 9).Association(2))
                 .Add(IntegerTag(1, 50, 1, 18))   // for the first line: placed after it
                 .Add(IntegerTag(99, 50, 1, 19))  // no such element: discarded
                 .Add(IntegerTag(2, 60, 1, 20))   // no such set: "No Tag"
                 .Add(unknownType)
                 .Add(TagSet(50, "parcel", parcel))
                 .Build());
    const std::vector<const CadEntity*> records = List(drawing->firstEntity);
    // The three tags on the first line follow it, the tag for element 99 is dropped, and the
    // set-60 tag follows the second line.
    ASSERT_EQ(Kinds(drawing->firstEntity),
              (std::vector<int32_t>{kCadFlatLine, kCadAttribute, kCadAttribute, kCadAttribute,
                                    kCadFlatLine, kCadAttribute}));
    EXPECT_EQ(drawing->TagCount(records[0]), 3);

    // Placed later, found before the earlier ones, at the first line's start.
    const auto* moved = EntityAs<CadAttribute>(records[1]);
    EXPECT_EQ(moved->valueKind, kCadValueInteger);
    EXPECT_EQ(moved->value.integer, 0);  // an unknown value type holds integer 0
    const auto* placed = EntityAs<CadAttribute>(records[2]);
    EXPECT_EQ(placed->value.integer, 18);
    EXPECT_STREQ(placed->tag, "owner");
    // The flags copy the matching definition's type: owner has type 1 and value has type 3.
    EXPECT_EQ(placed->flags, 1);
    EXPECT_DOUBLE_EQ(placed->position.x, 100);
    EXPECT_DOUBLE_EQ(placed->position.y, 200);
    const auto* early = EntityAs<CadAttribute>(records[3]);
    EXPECT_EQ(early->value.integer, 17);
    EXPECT_STREQ(early->tag, "value");  // resolved at the end of the design
    EXPECT_EQ(early->flags, 3);
    EXPECT_DOUBLE_EQ(early->position.x, 105);  // the line's start plus its offset
    EXPECT_DOUBLE_EQ(early->position.y, 206);
    const auto* orphan = EntityAs<CadAttribute>(records[5]);
    EXPECT_STREQ(orphan->tag, "No Tag");
    EXPECT_EQ(orphan->valueKind, kCadValueInteger);
    EXPECT_EQ(orphan->value.integer, 0);
}

TEST(DgnReader, TagValuesAndJustification) {
    DgnElementBuilder text = IntegerTag(0, 7, 1, 0);
    // Value type 1 reads zero-terminated text from byte 154, and type 4 reads a float there.
    text.Word(74, 1).Bytes(154, std::string("north") + '\0');
    DgnElementBuilder real = IntegerTag(0, 7, 1, 0);
    real.Word(74, 4).Real(154, 2.5);
    // Top left, height 1000 (6 units), rotated a quarter turn: the baseline
    // lies one height towards +x.
    DgnElementBuilder top = IntegerTag(0, 7, 1, 0);
    // Height at 112, angle at 116 and justification byte at 145; 0 gives horizontal 0 and vertical
    // 1.
    top.Plain32(112, 1000).Plain32(116, 90 * 360000).Byte(145, 0);
    DgnElementBuilder middleRight = IntegerTag(0, 7, 1, 0);
    // A justification byte of 13 gives horizontal 2.
    middleRight.Plain32(112, 1000).Byte(145, 13);
    const auto drawing = Read(DgnFileBuilder()
                                  .ControlBlock(false)
                                  .Add(Line2D(10, 10, 20, 20))
                                  .Add(text)
                                  .Add(real)
                                  .Add(top)
                                  .Add(middleRight)
                                  .Add(TagSet(7, "survey", {{"note", 1, 1, std::string(1, '\0')}}))
                                  .Build());
    const std::vector<const CadEntity*> records = List(drawing->firstEntity);
    ASSERT_EQ(records.size(), 5u);
    const auto* t = EntityAs<CadAttribute>(records[1]);
    EXPECT_EQ(t->valueKind, kCadValueText);
    EXPECT_STREQ(t->value.text, "north");
    const auto* r = EntityAs<CadAttribute>(records[2]);
    EXPECT_EQ(r->valueKind, kCadValueReal);
    EXPECT_DOUBLE_EQ(r->value.real, 2.5);
    const auto* topLeft = EntityAs<CadAttribute>(records[3]);
    EXPECT_DOUBLE_EQ(topLeft->height, 6);
    EXPECT_EQ(topLeft->horizontalJustification, 0);
    EXPECT_EQ(topLeft->verticalJustification, 1);
    // Each tag has target 0 and lands at the first line's start (10, 10); moved one height of 6
    // along +x, that gives (16, 10), and the alignment shares the x of 16.
    EXPECT_NEAR(topLeft->position.x, 16, 1e-9);
    EXPECT_NEAR(topLeft->position.y, 10, 1e-9);
    EXPECT_NEAR(topLeft->alignment.x, 16, 1e-9);
    // Half of the 6-unit height moves this tag from y 10 down to 10 - 3 = 7.
    const auto* mr = EntityAs<CadAttribute>(records[4]);
    EXPECT_EQ(mr->horizontalJustification, 2);
    EXPECT_NEAR(mr->position.y, 7, 1e-9);  // half a height down
}

}  // namespace
}  // namespace draftsrc
