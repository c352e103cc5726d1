/*
 * Checks the DXF reader by building DXF files in memory from "code value" group lines, reading
 * them back and comparing the drawing's tables, block chains and entity list with expected values.
 * The large kSample drives most checks. It is also rewritten in each encoding of kEncodings, and
 * each result must Dump to the same text as the plain LF reading. Smaller hand-built sections pin
 * single rules: when a drawing counts as 3D, how ellipses, handles, styles and code pages are
 * read, and what truncated, malformed or oversized input yields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "plugins/draftsrc/dxf/DxfReader.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

using test::AsciiDxf;
using test::BinaryDxf;
using test::Dump;
using test::EntityKinds;
using test::Groups;

// The size comes from file.size(), so binary encodings with embedded NUL bytes reach the reader
// whole.
std::unique_ptr<CadDrawing> ReadText(const std::string& file) {
    return ReadDxfDrawingFromMemory(reinterpret_cast<const unsigned char*>(file.data()),
                                    file.size());
}

// Parses "code value" lines with Groups and writes them as ASCII with the default "\n" line end,
// the form every other encoding is compared against.
std::unique_ptr<CadDrawing> ReadGroups(std::string_view groups) {
    return ReadText(AsciiDxf(Groups(groups)));
}

// Entities wrapped in an ENTITIES section, with an optional header before.
std::string WithEntities(std::string_view entities, std::string_view header = "") {
    // Closes the section and appends EOF, so callers supply only entity groups; any header text
    // goes before the ENTITIES section.
    return std::string(header) + "0 SECTION\n2 ENTITIES\n" + std::string(entities) +
           "0 ENDSEC\n0 EOF\n";
}

constexpr const char* kFlatHeader =
    "0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1009\n9 $EXTMIN\n10 0\n20 0\n30 0\n"
    "9 $EXTMAX\n10 100\n20 50\n30 0\n0 ENDSEC\n";

// A drawing that exercises every section and most entities.
constexpr const char* kSample = R"(
0 SECTION
2 HEADER
9 $ACADVER
1 AC1009
9 $INSBASE
10 7
20 7
30 7
9 $EXTMIN
10 0
20 0
30 0
9 $EXTMAX
10 100
20 50
30 0
0 ENDSEC
0 SECTION
2 CLASSES
0 CLASS
1 SOMETHING
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 VPORT
70 1
0 VPORT
2 *ACTIVE
10 0
0 ENDTAB
0 TABLE
2 LTYPE
70 2
0 LTYPE
2 CONTINUOUS
70 0
0 LTYPE
2 DASHED
70 64
0 ENDTAB
0 TABLE
2 LAYER
70 2
0 LAYER
2 0
70 0
62 7
6 CONTINUOUS
0 LAYER
2 ROADS
70 1
62 -3
6 DASHED
0 ENDTAB
0 TABLE
2 STYLE
0 STYLE
2 STANDARD
70 0
0 STYLE
2 NARROW
70 4
0 ENDTAB
0 TABLE
2 APPID
0 APPID
2 ACAD
70 0
0 ENDTAB
0 TABLE
2 BLOCK_RECORD
0 BLOCK_RECORD
2 EARLY
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
8 0
2 SQUARE
70 2
10 1
20 2
30 0
0 LWPOLYLINE
8 0
90 4
70 1
43 0.25
10 0
20 0
10 1
20 0
42 0.5
10 1
20 1
10 0
20 1
0 ENDBLK
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 2F
8 ROADS
6 DASHED
62 0
39 1.5
10 1
20 2
30 0.75
11 3
21 4
0 CIRCLE
8 NEWLAYER
62 256
10 5
20 6
40 2.5
0 ARC
10 1
20 1
40 3
50 90
51 180
0 ARC
10 2
20 2
40 1
50 45
0 TEXT
7 NARROW
10 10
20 10
11 12
21 10
40 2
50 30
1 Hello
72 2
73 3
0 TEXT
1 Default style
0 INSERT
8 ROADS
2 SQUARE
10 20
20 30
30 0
41 2
43 4
50 90
66 1
70 3
71 2
44 5
45 6
1001 ACAD
1000 note
1003 FROM_XDATA
1040 2.5
1070 7
1071 99
0 ATTRIB
2 OWNER
1 Survey
10 21
20 31
40 0.5
70 8
72 1
74 2
0 SEQEND
0 INSERT
2 LATE
10 1
20 1
0 INSERT
2 NOWHERE
0 POLYLINE
66 1
70 1
40 0.1
75 6
0 VERTEX
10 0
20 0
42 1
70 0
0 VERTEX
10 4
20 0
70 32
0 VERTEX
70 128
71 1
72 2
73 -3
74 0
0 SEQEND
0 ELLIPSE
10 50
20 40
11 0
21 8
40 0.5
41 0
42 6.283185307179586
0 ELLIPSE
10 50
20 40
11 3
21 4
40 0.25
41 0
42 3.14159
0 TRACE
10 0
20 0
11 1
21 0
12 1
22 1
0 SOLID
10 0
20 0
11 2
21 0
12 2
22 2
13 0
0 3DFACE
10 0
20 0
11 1
21 0
12 1
22 1
13 0
23 1
0 POINT
10 7
20 8
30 9
0 SHAPE
2 BOX
10 3
20 4
0 MTEXT
1 Multiple lines
10 5
20 5
40 3
50 45
11 0
21 1
71 1
0 MTEXT
11 1
21 0
50 90
1 Rotation wins
0 LWPOLYLINE
10 9
20 9
90 2
10 1
20 2
42 -1
10 3
20 4
10 5
20 6
40 0.5
43 0.75
0 MLINE
72 2
71 3
10 0
20 0
11 0
21 0
11 5
21 0
11 5
21 5
0 HATCH
8 HIDDEN_IN_UNKNOWN
10 1
20 1
0 DIMENSION
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
2 LATE
10 3
20 4
30 0
0 LINE
10 0
20 0
11 1
21 1
0 ENDBLK
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
0 ENDSEC
0 EOF
)";

// Walks next pointers from firstEntity; an index past the end yields nullptr rather than stopping,
// so a short list surfaces in NthAs.
const CadEntity* Nth(const CadDrawing& drawing, int index) {
    const CadEntity* e = drawing.firstEntity;
    for (int i = 0; i < index && e != nullptr; ++i) {
        e = e->next;
    }
    return e;
}

template <class T>
const T* NthAs(const CadDrawing& drawing, int index) {
    // A null result, from a missing entity or a record EntityAs does not give as T, is reported
    // with its index as a non-fatal failure, and the pointer is still returned.
    const T* record = EntityAs<T>(Nth(drawing, index));
    EXPECT_NE(record, nullptr) << "entity " << index;
    return record;
}

TEST(DxfReader, ReadsEverySectionOfTheSample) {
    const auto drawing = ReadGroups(kSample);
    ASSERT_NE(drawing, nullptr);
    const CadDrawing& d = *drawing;
    SCOPED_TRACE(Dump(d));

    EXPECT_FALSE(d.Is3D());
    EXPECT_EQ(d.sourceKind, kCadSourceDxf);
    EXPECT_DOUBLE_EQ(d.extentMax.x, 100);
    EXPECT_DOUBLE_EQ(d.extentMax.y, 50);

    // Tables in file order; unknown layers come after the table's own.
    ASSERT_EQ(d.LayerCount(), 4);
    // ROADS keeps 70 1 as flags and 62 -3 with its sign, and its linetype name DASHED resolves to
    // index 1 in the LTYPE table.
    EXPECT_STREQ(d.Layer(1)->name, "ROADS");
    EXPECT_EQ(d.Layer(1)->flags, 1);
    EXPECT_EQ(d.Layer(1)->colour, -3);
    EXPECT_EQ(d.Layer(1)->linetype, 1);
    // NEWLAYER comes from the CIRCLE's group 8 and FROM_XDATA from the INSERT's 1003 extended-data
    // group; the HATCH's layer is not added, and HATCH leaves no record in the entity list.
    EXPECT_STREQ(d.Layer(2)->name, "NEWLAYER");
    EXPECT_STREQ(d.Layer(3)->name, "FROM_XDATA");
    // Layers created on first use get flags 0, colour 7 and linetype 0.
    for (int i : {2, 3}) {
        EXPECT_EQ(d.Layer(i)->flags, 0);
        EXPECT_EQ(d.Layer(i)->colour, 7);
        EXPECT_EQ(d.Layer(i)->linetype, 0);
    }
    ASSERT_EQ(d.linetypes.size(), 2u);
    EXPECT_EQ(d.Linetype(1)->flags, 64);
    ASSERT_EQ(d.textStyles.size(), 2u);
    EXPECT_STREQ(d.textStyles[1].name, "NARROW");

    // Blocks: the record-table entry first, then the definitions.
    ASSERT_EQ(d.BlockCount(), 3);
    // EARLY exists only as a BLOCK_RECORD entry and is listed before SQUARE and LATE, even though
    // LATE's BLOCKS section comes after ENTITIES.
    EXPECT_STREQ(d.Block(0)->name, "EARLY");
    const CadBlock* square = d.Block(1);
    EXPECT_STREQ(square->name, "SQUARE");
    EXPECT_EQ(square->flags, 2);
    EXPECT_DOUBLE_EQ(square->base.y, 2);
    // A block's chain starts at block->next: here the LWPOLYLINE, then an ENDBLK record whose next
    // is null.
    ASSERT_NE(square->next, nullptr);
    const auto* outline = EntityAs<CadFlatLwPolyline>(square->next);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->vertexCount, 4);
    EXPECT_EQ(outline->closed, 1);
    EXPECT_DOUBLE_EQ(outline->width, 0.25);
    // The 42 that follows the second 10/20 pair belongs to that vertex, index 1.
    EXPECT_DOUBLE_EQ(outline->vertices[1].bulge, 0.5);
    ASSERT_NE(outline->next, nullptr);
    EXPECT_EQ(outline->next->kind, kCadEndBlock);
    EXPECT_EQ(outline->next->next, nullptr);

    // ATTRIB and SEQEND follow their INSERT; the third VERTEX becomes a face record through its 71
    // to 74 indices; HATCH and DIMENSION leave no record; the two ELLIPSEs split into full and arc
    // kinds.
    const std::vector<int32_t> expectedKinds = {kCadFlatLine,
                                                kCadFlatCircle,
                                                kCadFlatArc,
                                                kCadFlatArc,
                                                kCadText,
                                                kCadText,
                                                kCadInsert,
                                                kCadAttribute,
                                                kCadEndSequence,
                                                kCadInsert,
                                                kCadInsert,
                                                kCadFlatPolyline,
                                                kCadFlatVertex,
                                                kCadFlatVertex,
                                                kCadFaceRecord,
                                                kCadEndSequence,
                                                kCadFlatFullEllipse,
                                                kCadFlatEllipticalArc,
                                                kCadFlatTrace,
                                                kCadFlatSolid,
                                                kCadFlatFace,
                                                kCadPoint,
                                                kCadShape,
                                                kCadMText,
                                                kCadMText,
                                                kCadFlatLwPolyline,
                                                kCadFlatMultiline};
    EXPECT_EQ(EntityKinds(d), expectedKinds);

    const auto* line = NthAs<CadFlatLine>(d, 0);
    // Group 5 is read as hex, so 2F gives 0x2F; 62 0 maps to the by-block colour.
    EXPECT_EQ(line->handle, 0x2Fu);
    EXPECT_EQ(line->colour, kCadColourByBlock);
    EXPECT_EQ(line->layer, 1);
    EXPECT_EQ(line->linetype, 1);
    EXPECT_DOUBLE_EQ(line->thickness, 1.5);
    EXPECT_DOUBLE_EQ(line->elevation, 0.75);
    EXPECT_DOUBLE_EQ(line->end.y, 4);

    const auto* circle = NthAs<CadFlatCircle>(d, 1);
    // 62 256 maps to the by-layer colour.
    EXPECT_EQ(circle->colour, kCadColourByLayer);
    EXPECT_EQ(circle->layer, 2);
    EXPECT_DOUBLE_EQ(circle->radius, 2.5);

    const auto* arc = NthAs<CadFlatArc>(d, 2);
    // Degrees become radians: 50 90 gives pi/2, 51 180 gives pi, and the next ARC, with no 51,
    // ends at 2 pi.
    EXPECT_NEAR(arc->startAngle, std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(arc->endAngle, std::numbers::pi, 1e-9);
    EXPECT_DOUBLE_EQ(NthAs<CadFlatArc>(d, 3)->endAngle, 2 * std::numbers::pi);

    // 50 30 gives pi/6; 72 and 73 give the horizontal and vertical justifications 2 and 3.
    const auto* text = NthAs<CadTextRecord>(d, 4);
    EXPECT_STREQ(text->text, "Hello");
    EXPECT_EQ(text->textStyle, 1);
    EXPECT_DOUBLE_EQ(text->height, 2);
    EXPECT_NEAR(text->rotation, std::numbers::pi / 6, 1e-12);
    EXPECT_EQ(text->horizontalJustification, 2);
    EXPECT_EQ(text->verticalJustification, 3);
    // The second TEXT has no 7, 40, 72 or 73; the test expects style index 1 and height 1.
    const auto* plain = NthAs<CadTextRecord>(d, 5);
    EXPECT_EQ(plain->textStyle, 1);  // no group 7
    EXPECT_DOUBLE_EQ(plain->height, 1);

    // 41 2 and 43 4 scale x and z while y stays 1 without a 42; 70 and 71 give column and row
    // counts, 44 and 45 their spacings, and 66 1 marks the ATTRIB that follows.
    const auto* insert = NthAs<CadInsert>(d, 6);
    EXPECT_EQ(insert->block, 1);
    EXPECT_DOUBLE_EQ(insert->scale.x, 2);
    EXPECT_DOUBLE_EQ(insert->scale.y, 1);
    EXPECT_DOUBLE_EQ(insert->scale.z, 4);
    EXPECT_EQ(insert->columnCount, 3);
    EXPECT_EQ(insert->rowCount, 2);
    EXPECT_DOUBLE_EQ(insert->columnSpacing, 5);
    EXPECT_DOUBLE_EQ(insert->rowSpacing, 6);
    EXPECT_TRUE(insert->attributesFollow);
    EXPECT_NEAR(insert->rotation, std::numbers::pi / 2, 1e-12);
    const auto* attribute = NthAs<CadAttribute>(d, 7);
    EXPECT_STREQ(attribute->tag, "OWNER");
    EXPECT_STREQ(attribute->value.text, "Survey");
    EXPECT_EQ(attribute->flags, 8);
    EXPECT_EQ(attribute->verticalJustification, 2);
    // LATE resolves to index 2 though its definition comes later in the file, while the undefined
    // NOWHERE gives 0, the same index as EARLY.
    EXPECT_EQ(NthAs<CadInsert>(d, 9)->block, 2);   // defined after the insert
    EXPECT_EQ(NthAs<CadInsert>(d, 10)->block, 0);  // never defined

    // POLYLINE keeps 70 as flags and 75 as curve type; each VERTEX carries its own bulge and
    // flags.
    const auto* polyline = NthAs<CadFlatPolyline>(d, 11);
    EXPECT_EQ(polyline->flags, 1);
    EXPECT_EQ(polyline->curveType, 6);
    EXPECT_DOUBLE_EQ(NthAs<CadFlatVertex>(d, 12)->bulge, 1);
    EXPECT_EQ(NthAs<CadFlatVertex>(d, 13)->flags, 32);
    const auto* face = NthAs<CadFaceRecord>(d, 14);
    // 71 to 74 fill index[0] to index[3], so 73 -3 lands in index[2] with its sign kept.
    EXPECT_EQ(face->index[2], -3);

    // The major radius is the length of the 11/21 axis and the minor radius that length times 40:
    // axis (0, 8) gives 8, 4 and rotation pi/2; axis (3, 4) gives 5 and 5 × 0.25 = 1.25.
    const auto* full = NthAs<CadFlatEllipse>(d, 16);
    EXPECT_DOUBLE_EQ(full->majorRadius, 8);
    EXPECT_DOUBLE_EQ(full->minorRadius, 4);
    EXPECT_DOUBLE_EQ(full->rotation, std::numbers::pi / 2);
    const auto* partial = NthAs<CadFlatEllipse>(d, 17);
    EXPECT_DOUBLE_EQ(partial->majorRadius, 5);
    EXPECT_DOUBLE_EQ(partial->minorRadius, 1.25);

    // The TRACE's corner[3] copies the third corner (1, 1); the SOLID's lone 13 0 sets x to 0
    // while y keeps 2 from the third corner.
    const auto* trace = NthAs<CadFlatCorners>(d, 18);  // no fourth corner
    EXPECT_DOUBLE_EQ(trace->corner[3].x, 1);
    EXPECT_DOUBLE_EQ(trace->corner[3].y, 1);
    const auto* solid = NthAs<CadFlatCorners>(d, 19);  // fourth x only
    EXPECT_DOUBLE_EQ(solid->corner[3].x, 0);
    EXPECT_DOUBLE_EQ(solid->corner[3].y, 2);

    // In a flat drawing the POINT's 30 9 is stored as its elevation.
    EXPECT_DOUBLE_EQ(NthAs<CadPointRecord>(d, 21)->elevation, 9);
    EXPECT_STREQ(NthAs<CadShapeRecord>(d, 22)->name, "BOX");

    // When both 50 and an 11/21 direction appear, the later one sets the rotation: direction (0,
    // 1) after 50 45 gives pi/2, and 50 90 after direction (1, 0) also gives pi/2; with no 71 the
    // attachment is 7.
    const auto* mtext = NthAs<CadMText>(d, 23);
    EXPECT_DOUBLE_EQ(mtext->rotation, std::numbers::pi / 2);  // the direction read after 50
    EXPECT_EQ(mtext->attachment, 1);
    const auto* mtext2 = NthAs<CadMText>(d, 24);
    EXPECT_NEAR(mtext2->rotation, std::numbers::pi / 2, 1e-12);  // 50 forgot the direction
    EXPECT_EQ(mtext2->attachment, 7);

    // Vertices are stored only after 90 has set the count and only up to that count; the width is
    // the 40 value 0.5, not the later 43.
    const auto* lw = NthAs<CadFlatLwPolyline>(d, 25);
    ASSERT_EQ(lw->vertexCount, 2);  // the vertex before the count is dropped
    EXPECT_DOUBLE_EQ(lw->vertices[0].x, 1);
    EXPECT_DOUBLE_EQ(lw->vertices[0].bulge, -1);
    EXPECT_DOUBLE_EQ(lw->vertices[1].y, 4);  // the third vertex is beyond the count
    EXPECT_DOUBLE_EQ(lw->width, 0.5);

    // Vertex 0 is the 10/20 start point and the 11/21 pairs follow it, so 72 2 yields three
    // vertices (0, 0), (0, 0), (5, 0); 71 3 sets closed.
    const auto* mline = NthAs<CadFlatMultiline>(d, 26);
    ASSERT_EQ(mline->vertexCount, 3);
    EXPECT_EQ(mline->closed, 1);
    EXPECT_DOUBLE_EQ(mline->vertices[2].x, 5);  // the third 11 is beyond the array
    EXPECT_DOUBLE_EQ(mline->vertices[2].y, 0);
}

// One way of writing the sample; write turns "code value" text into a complete file.
struct Encoding {
    const char* name;
    std::string (*write)(const std::string& groups);
};

// The reference reading uses LF ends, so these cover the other line ends and both binary code
// widths; each must give the same Dump.
const Encoding kEncodings[] = {
    {"CR LF", [](const std::string& g) { return AsciiDxf(Groups(g), "\r\n"); }},
    {"CR CR LF", [](const std::string& g) { return AsciiDxf(Groups(g), "\r\r\n"); }},
    {"CR", [](const std::string& g) { return AsciiDxf(Groups(g), "\r"); }},
    {"binary, one-byte codes", [](const std::string& g) { return BinaryDxf(Groups(g), false); }},
    {"binary, two-byte codes", [](const std::string& g) { return BinaryDxf(Groups(g), true); }},
    {"comments everywhere",
     [](const std::string& g) {
         std::string commented;
         for (const auto& line : Groups(g)) {
             // A 999 comment goes before every group and two more follow EOF, so the reader must
             // skip comments wherever they fall.
             commented += "999 remark\n" + std::to_string(line.code) + " " + line.value + "\n";
         }
         return AsciiDxf(Groups(commented + "999 closing remark\n999 and another\n"));
     }},
    {"binary with comments",
     [](const std::string& g) {
         // kSample starts with a blank line and 0 SECTION; cutting at 2 HEADER and adding 0
         // SECTION back puts a 999 comment between the section start and its name.
         return BinaryDxf(Groups("0 SECTION\n999 made by a test\n" + g.substr(g.find("2 HEADER"))),
                          true);
     }},
};

// Dump covers tables, the entity list and block chains, so one string comparison checks the whole
// drawing.
TEST(DxfReader, EveryEncodingGivesTheSameDrawing) {
    const std::string expected = Dump(*ReadGroups(kSample));
    for (const Encoding& encoding : kEncodings) {
        const auto drawing = ReadText(encoding.write(kSample));
        ASSERT_NE(drawing, nullptr) << encoding.name;
        EXPECT_EQ(Dump(*drawing), expected) << encoding.name;
    }
}

TEST(DxfReader, FlatOrThreeDimensional) {
    struct Case {
        const char* name;
        std::string file;
        bool threeDimensional;
    };
    const std::string extents = "0 SECTION\n2 HEADER\n9 $EXTMIN\n10 0\n20 0\n30 0\n9 $EXTMAX\n";
    // With header extents present they decide alone: max z 0.5 stays flat even with a LINE at 30
    // 5, and z 2 is 3D. Without them, a nonzero height or a normal such as (0, 0, -1) makes the
    // drawing 3D, even one found in OBJECTS after ENTITIES.
    const Case cases[] = {
        {"shallow header extents",
         extents + "10 100\n20 100\n30 0.5\n0 ENDSEC\n" + WithEntities("0 LINE\n30 5\n"), false},
        {"deep header extents",
         extents + "10 100\n20 100\n30 2\n0 ENDSEC\n" + WithEntities("0 LINE\n"), true},
        {"no extents, a raised entity", WithEntities("0 LINE\n10 1\n0 POINT\n30 5\n"), true},
        {"no extents, a tilted normal", WithEntities("0 LINE\n0 CIRCLE\n230 -1\n"), true},
        {"no extents, a raised object after the entities",
         WithEntities("0 LINE\n") + "0 SECTION\n2 OBJECTS\n0 THING\n31 2\n", true},
        {"no extents, everything at zero", WithEntities("0 LINE\n30 0\n230 1\n210 0\n"), false},
        {"header without extents",
         "0 SECTION\n2 HEADER\n9 $INSBASE\n30 9\n0 ENDSEC\n" + WithEntities("0 LINE\n31 1\n"),
         true},
    };
    for (const Case& c : cases) {
        const auto drawing = ReadGroups(c.file);
        EXPECT_EQ(drawing->Is3D(), c.threeDimensional) << c.name;
        // The decision covers the whole drawing: a LINE with no height of its own becomes a 3D
        // line when the drawing is 3D.
        EXPECT_EQ(EntityKinds(*drawing).front(), c.threeDimensional ? kCad3DLine : kCadFlatLine)
            << c.name;
    }
}

TEST(DxfReader, EllipseSpanDecidesFull) {
    struct Case {
        const char* groups;
        int32_t kind;
    };
    // Full or arc follows the span 42 minus 41: 2 pi and the defaults are full and pi is an arc;
    // 7.2770 − 1 = 6.2770 is still full while 6.2768 is an arc, so the cutoff sits a little below
    // 2 pi.
    const Case cases[] = {
        {"41 0\n42 6.283185307179586\n", kCadFlatFullEllipse},
        {"41 0\n42 3.141592653589793\n", kCadFlatEllipticalArc},
        {"", kCadFlatFullEllipse},  // parameters default to 0 and a full turn
        {"41 1\n42 7.2770\n", kCadFlatFullEllipse},
        {"41 1\n42 7.2768\n", kCadFlatEllipticalArc},
    };
    for (const Case& c : cases) {
        const auto drawing = ReadGroups(
            WithEntities(std::string("0 ELLIPSE\n10 1\n20 1\n11 2\n21 0\n40 0.5\n") + c.groups));
        EXPECT_EQ(EntityKinds(*drawing), std::vector<int32_t>{c.kind}) << c.groups;
    }
}

TEST(DxfReader, ThreeDimensionalEntitiesUseTheirNormal) {
    // The normal (0, 0, -1) has the in-plane axes X = (-1, 0, 0), Y = (0, 1, 0).
    const auto drawing = ReadGroups(WithEntities(R"(
0 TRACE
10 1
20 2
30 3
11 4
21 5
31 6
12 7
22 8
32 9
230 -1
0 3DFACE
10 1
20 2
30 3
11 4
21 5
31 6
12 7
22 8
32 9
230 -1
0 TEXT
10 1
20 2
30 3
11 4
21 5
50 0
230 -1
1 Flipped
0 ELLIPSE
10 1
20 2
30 3
11 2
21 0
31 0
40 0.5
230 -1
0 CIRCLE
10 1
20 2
30 3
40 1
210 1
220 0
230 0
0 LINE
10 1
20 2
30 3
11 4
21 5
31 6
0 SHAPE
10 1
20 2
30 3
230 -1
)"));
    SCOPED_TRACE(Dump(*drawing));
    ASSERT_TRUE(drawing->Is3D());
    // TRACE corners are given in the normal's plane axes, so (1, 2, 3) becomes (-1, 2, -3) in
    // world coordinates.
    const auto* trace = NthAs<Cad3DCorners>(*drawing, 0);
    EXPECT_EQ(trace->kind, kCad3DTrace);
    EXPECT_DOUBLE_EQ(trace->corner[0].x, -1);
    EXPECT_DOUBLE_EQ(trace->corner[0].y, 2);
    EXPECT_DOUBLE_EQ(trace->corner[0].z, -3);
    EXPECT_DOUBLE_EQ(trace->corner[3].x, -7);  // the fourth repeats the third, then converts
    EXPECT_DOUBLE_EQ(trace->corner[3].z, -9);
    const auto* face = NthAs<Cad3DCorners>(*drawing, 1);  // already world coordinates
    EXPECT_EQ(face->kind, kCad3DFace);
    EXPECT_DOUBLE_EQ(face->corner[0].x, 1);
    EXPECT_DOUBLE_EQ(face->corner[3].z, 9);

    // TEXT insertion and alignment use the same axes; the converted z becomes elevation -3, and
    // rotation 0 under the flipped normal comes out with magnitude pi.
    const auto* text = NthAs<CadTextRecord>(*drawing, 2);
    EXPECT_DOUBLE_EQ(text->insertion.x, -1);
    EXPECT_DOUBLE_EQ(text->insertion.y, 2);
    EXPECT_DOUBLE_EQ(text->alignment.x, -4);
    EXPECT_DOUBLE_EQ(text->elevation, -3);
    EXPECT_NEAR(std::fabs(text->rotation), std::numbers::pi, 1e-12);

    // The centre maps to (-1, 2, -3); major axis (2, 0, 0) gives radius 2 and 2 × 0.5 = 1, and the
    // ellipse's x axis flips to x -1.
    const auto* ellipse = NthAs<Cad3DEllipse>(*drawing, 3);
    EXPECT_EQ(ellipse->kind, kCad3DFullEllipse);
    EXPECT_DOUBLE_EQ(ellipse->centre.x, -1);
    EXPECT_DOUBLE_EQ(ellipse->centre.y, 2);
    EXPECT_DOUBLE_EQ(ellipse->centre.z, -3);
    EXPECT_DOUBLE_EQ(ellipse->majorRadius, 2);
    EXPECT_DOUBLE_EQ(ellipse->minorRadius, 1);
    EXPECT_NEAR(std::fabs(ellipse->rotation), std::numbers::pi, 1e-12);
    EXPECT_DOUBLE_EQ(ellipse->axes.x.x, -1);

    // The normal (1, 0, 0) has X = (0, 1, 0), Y = (0, 0, 1); the centre stays in those axes.
    const auto* circle = NthAs<Cad3DCircle>(*drawing, 4);
    EXPECT_DOUBLE_EQ(circle->axes.x.y, 1);
    EXPECT_DOUBLE_EQ(circle->axes.y.z, 1);
    EXPECT_DOUBLE_EQ(circle->centre.x, 1);
    EXPECT_DOUBLE_EQ(circle->centre.z, 3);

    // LINE has no normal group, so its points stay as given and the elevation is the start z.
    const auto* line = NthAs<Cad3DLine>(*drawing, 5);
    EXPECT_DOUBLE_EQ(line->start.z, 3);
    EXPECT_DOUBLE_EQ(line->end.z, 6);
    EXPECT_DOUBLE_EQ(line->elevation, 3);

    // SHAPE position converts like the TRACE corners: (1, 2) becomes (-1, 2).
    const auto* shape = NthAs<CadShapeRecord>(*drawing, 6);
    EXPECT_DOUBLE_EQ(shape->position.x, -1);
    EXPECT_DOUBLE_EQ(shape->position.y, 2);
}

TEST(DxfReader, ThreeDimensionalMultilineTakesItsHeights) {
    // The early 10 9 is overwritten by 10 1; 72 1 gives two vertices, the start (1, 2, 3) and (4,
    // 5, 6), and the second 11 pair lies past the count; heights stay per vertex and no 71 leaves
    // closed at 0.
    const auto drawing = ReadGroups(WithEntities(
        "0 MLINE\n10 9\n72 1\n10 1\n20 2\n30 3\n11 4\n21 5\n31 6\n11 7\n21 8\n31 9\n"));
    ASSERT_TRUE(drawing->Is3D());
    const auto* mline = NthAs<Cad3DMultiline>(*drawing, 0);
    ASSERT_EQ(mline->vertexCount, 2);
    EXPECT_DOUBLE_EQ(mline->vertices[0].x, 1);
    EXPECT_DOUBLE_EQ(mline->vertices[0].z, 3);
    EXPECT_DOUBLE_EQ(mline->vertices[1].z, 6);
    EXPECT_DOUBLE_EQ(mline->elevation, 3);
    EXPECT_EQ(mline->closed, 0);
}

TEST(DxfReader, HandlesAndTextStyles) {
    struct Case {
        const char* groups;
        uint64_t handle;
        int32_t style;
    };
    // Handles are hex: a leading space is tolerated, only the first 16 of 18 digits are kept, an
    // empty value gives 0 and zz1 gives 1. Style names resolve to table indices, BYBLOCK to -2 and
    // an unknown name to 0.
    const Case cases[] = {
        {"5 2F\n", 0x2F, 1},
        {"5  0A1B\n7 STANDARD\n", 0xA1B, 0},
        {"5 0123456789ABCDEF12\n7 BYBLOCK\n", 0x0123456789ABCDEFull, -2},
        {"5 \n7 MISSING\n", 0, 0},
        {"5 zz1\n7 NARROW\n", 1, 1},
    };
    const std::string styles =
        "0 SECTION\n2 TABLES\n0 TABLE\n2 STYLE\n0 STYLE\n2 STANDARD\n0 STYLE\n2 NARROW\n"
        "0 ENDTAB\n0 ENDSEC\n";
    for (const Case& c : cases) {
        const auto drawing =
            ReadGroups(styles + WithEntities(std::string("0 TEXT\n") + c.groups + "1 x\n"));
        const auto* text = NthAs<CadTextRecord>(*drawing, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->handle, c.handle) << c.groups;
        EXPECT_EQ(text->textStyle, c.style) << c.groups;
    }
}

// Texts, tags and names come out as UTF-8 from the code page the header
// names; files of release 2007 and later are UTF-8 already.
TEST(DxfReader, TextsAreConvertedFromTheDrawingsCodePage) {
    struct Case {
        const char* header;
        const char* bytes;
        const char* utf8;
    };
    // Without $DWGCODEPAGE the result matches ANSI_1252; with $ACADVER AC1024 or AC1027 the bytes
    // are taken as UTF-8 and the code page is not applied; bad or cut sequences keep the valid
    // prefix and end in the replacement bytes shown.
    const Case cases[] = {
        {"", "Caf\xe9", "Caf\xc3\xa9"},
        {"9 $DWGCODEPAGE\n3 ANSI_1252\n", "Caf\xe9", "Caf\xc3\xa9"},
        {"9 $DWGCODEPAGE\n3 ANSI_932\n", "\x92\x6e\x90\x7d", "\xe5\x9c\xb0\xe5\x9b\xb3"},
        {"9 $DWGCODEPAGE\n3 ANSI_1251\n", "\xd0\xf3\xe4\xe0", "\xd0\xa0\xd1\x83\xd0\xb4\xd0\xb0"},
        {"9 $ACADVER\n1 AC1024\n9 $DWGCODEPAGE\n3 ANSI_1252\n", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        // A cut Shift-JIS character and a stray UTF-8 byte still give UTF-8.
        {"9 $DWGCODEPAGE\n3 ANSI_932\n", "a\x92", "a\xef\xbf\xbd"},
        {"9 $ACADVER\n1 AC1027\n", "a\xff", "a\xef\xbf\xbd"},
    };
    for (const Case& c : cases) {
        const std::string header = std::string("0 SECTION\n2 HEADER\n") + c.header + "0 ENDSEC\n";
        // The same bytes serve as layer name, text, attribute tag and value, so each case checks
        // all four conversions; the ATTRIB is entity 2, after TEXT and INSERT.
        const std::string entities = std::string("0 TEXT\n8 ") + c.bytes + "\n1 " + c.bytes +
                                     "\n0 INSERT\n2 B\n66 1\n0 ATTRIB\n2 " + c.bytes + "\n1 " +
                                     c.bytes + "\n0 SEQEND\n";
        const auto drawing = ReadGroups(header + WithEntities(entities));
        const auto* text = NthAs<CadTextRecord>(*drawing, 0);
        ASSERT_NE(text, nullptr) << c.header;
        EXPECT_STREQ(text->text, c.utf8) << c.header;
        EXPECT_STREQ(drawing->Layer(text->layer)->name, c.utf8) << c.header;
        const auto* attribute = NthAs<CadAttribute>(*drawing, 2);
        ASSERT_NE(attribute, nullptr) << c.header;
        EXPECT_STREQ(attribute->tag, c.utf8) << c.header;
        EXPECT_STREQ(attribute->value.text, c.utf8) << c.header;
    }
}

TEST(DxfReader, EmptyAndTinyFilesGiveDefaultTables) {
    // No bytes, EOF alone, and a padded ENTITIES section with no end each still give layer 0 with
    // colour 7, CONTINUOUS, STANDARD, no blocks and a flat drawing.
    for (const std::string& file :
         {std::string(), std::string("0\nEOF\n"), std::string("  0\nSECTION\n  2\nENTITIES\n")}) {
        const auto drawing = ReadText(file);
        ASSERT_NE(drawing, nullptr);
        EXPECT_EQ(drawing->firstEntity, nullptr);
        ASSERT_EQ(drawing->LayerCount(), 1);
        EXPECT_STREQ(drawing->Layer(0)->name, "0");
        EXPECT_EQ(drawing->Layer(0)->colour, 7);
        ASSERT_EQ(drawing->linetypes.size(), 1u);
        EXPECT_STREQ(drawing->Linetype(0)->name, "CONTINUOUS");
        ASSERT_EQ(drawing->textStyles.size(), 1u);
        EXPECT_STREQ(drawing->TextStyle(0)->name, "STANDARD");
        EXPECT_EQ(drawing->BlockCount(), 0);
        EXPECT_FALSE(drawing->Is3D());
    }
}

TEST(DxfReader, StructuralSurprisesKeepWhatWasRead) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t entities;
    };
    // Reading stops, keeping what came before, at an unknown section, a header without ENDSEC, a
    // stray word in TABLES, OBJECTS, a SECTION not followed by 2, or an ENTITIES section opened by
    // a non-0 group; words between sections are skipped and a second ENTITIES section appends.
    const Case cases[] = {
        {"unknown section",
         WithEntities("0 LINE\n") + "0 SECTION\n2 STRANGE\n" + WithEntities("0 LINE\n"), 1},
        {"header without ENDSEC", "0 SECTION\n2 HEADER\n0 SOMETHING\n" + WithEntities("0 LINE\n"),
         0},
        {"stray word in TABLES", "0 SECTION\n2 TABLES\n0 ODD\n" + WithEntities("0 LINE\n"), 0},
        {"objects stop the read", "0 SECTION\n2 OBJECTS\n0 DICTIONARY\n" + WithEntities("0 LINE\n"),
         0},
        {"section without a name", "0 SECTION\n8 ENTITIES\n" + WithEntities("0 LINE\n"), 0},
        {"entities not starting with 0", "0 SECTION\n2 ENTITIES\n8 0\n0 LINE\n0 ENDSEC\n", 0},
        {"words between sections are passed over", "0 JUNK\n" + WithEntities("0 LINE\n"), 1},
        {"a second entities section adds on",
         "0 SECTION\n2 ENTITIES\n0 LINE\n0 ENDSEC\n" + WithEntities("0 POINT\n"), 2},
    };
    for (const Case& c : cases) {
        const auto drawing = ReadGroups(c.file);
        ASSERT_NE(drawing, nullptr) << c.name;
        EXPECT_EQ(EntityKinds(*drawing).size(), c.entities) << c.name;
    }
}

// Damaged files: every prefix of the sample, in every encoding, reads
// without fault and never yields more than the whole file.
TEST(DxfReader, TruncatedFilesReadSafely) {
    for (const Encoding& encoding : kEncodings) {
        const std::string whole = encoding.write(kSample);
        const std::size_t fullCount = EntityKinds(*ReadText(whole)).size();
        // Every seventh prefix length from 0 is read; each must give a drawing with no more
        // entities than the whole file.
        for (std::size_t length = 0; length < whole.size(); length += 7) {
            const auto drawing = ReadText(whole.substr(0, length));
            ASSERT_NE(drawing, nullptr);
            EXPECT_LE(EntityKinds(*drawing).size(), fullCount) << encoding.name << " " << length;
        }
    }
}

TEST(DxfReader, HostileValuesStayBounded) {
    // A vertex count far beyond the file is bounded by what the file could hold.
    const auto huge = ReadGroups(WithEntities("0 LWPOLYLINE\n90 2000000000\n10 1\n20 2\n"));
    const auto* lw = NthAs<CadFlatLwPolyline>(*huge, 0);
    EXPECT_LT(lw->vertexCount, 100);
    EXPECT_DOUBLE_EQ(lw->vertices[0].y, 2);
    // A negative count gives no vertices.
    const auto negative = ReadGroups(WithEntities("0 MLINE\n72 -5\n11 1\n21 1\n"));
    EXPECT_EQ(NthAs<CadFlatMultiline>(*negative, 0)->vertexCount, 0);

    // Many lists each claiming the rest of the file set aside, all together,
    // no more than the whole file could hold; an honest list before them
    // keeps its vertices.
    std::string claims = "0 LWPOLYLINE\n90 2\n10 1\n20 2\n10 3\n20 4\n";
    // 300 LWPOLYLINE claims of 2000000000 vertices and MLINE claims of 30000, each with no vertex
    // data.
    for (int i = 0; i < 300; ++i) {
        claims += "0 LWPOLYLINE\n90 2000000000\n0 MLINE\n72 30000\n";
    }
    const std::string claimsFile = AsciiDxf(Groups(WithEntities(claims)));
    const auto claimed = ReadText(claimsFile);
    const auto* honest = NthAs<CadFlatLwPolyline>(*claimed, 0);
    ASSERT_EQ(honest->vertexCount, 2);
    EXPECT_DOUBLE_EQ(honest->vertices[1].y, 4);
    std::size_t setAside = 0;
    for (const CadEntity* e = claimed->firstEntity; e != nullptr; e = e->next) {
        if (const auto* lw = EntityAs<CadFlatLwPolyline>(e)) {
            setAside += static_cast<std::size_t>(lw->vertexCount);
        } else if (const auto* mline = EntityAs<CadFlatMultiline>(e)) {
            setAside += static_cast<std::size_t>(mline->vertexCount);
        }
    }
    // All vertex slots together may not exceed one per 8 bytes of the file, plus one.
    EXPECT_LE(setAside, claimsFile.size() / 8 + 1);

    // A binary string longer than the value buffer is cut; the groups after it still read.
    const std::string longName(1000, 'N');
    const auto cut = ReadText(BinaryDxf(
        Groups(WithEntities("0 TEXT\n1 " + longName + "\n10 4\n8 L\n0 POINT\n10 2\n")), true));
    const auto* text = NthAs<CadTextRecord>(*cut, 0);
    EXPECT_EQ(std::string(text->text), std::string(300, 'N'));
    EXPECT_DOUBLE_EQ(text->insertion.x, 4);
    EXPECT_STREQ(cut->Layer(text->layer)->name, "L");
    EXPECT_EQ(EntityKinds(*cut).size(), 2u);

    // An ASCII line longer than the value buffer is cut after 300 characters.
    const auto longLine = ReadGroups(WithEntities("0 TEXT\n1 " + std::string(350, 'T') + "\n"));
    EXPECT_EQ(std::string(NthAs<CadTextRecord>(*longLine, 0)->text), std::string(300, 'T'));

    // Block definitions in the entity list are listed as blocks but never linked there.
    const auto looped = ReadGroups(WithEntities("0 BLOCK\n2 A\n0 LINE\n0 BLOCK\n2 A\n0 POINT\n"));
    // Both BLOCK groups inside ENTITIES name A, giving one block, while LINE and POINT stay in the
    // entity list.
    EXPECT_EQ(EntityKinds(*looped), (std::vector<int32_t>{kCadFlatLine, kCadPoint}));
    EXPECT_EQ(looped->BlockCount(), 1);
}

TEST(DxfReader, RedefinedBlockTakesTheNewBaseAndChain) {
    const auto drawing = ReadGroups(
        "0 SECTION\n2 BLOCKS\n0 BLOCK\n2 B\n10 1\n0 LINE\n0 ENDBLK\n0 BLOCK\n2 B\n10 2\n70 4\n"
        "0 CIRCLE\n0 ENDBLK\n0 ENDSEC\n0 EOF\n");
    // A second BLOCK with the same name replaces the first's base, flags and chain instead of
    // adding a block, so the chain now starts at the CIRCLE.
    ASSERT_EQ(drawing->BlockCount(), 1);
    const CadBlock* block = drawing->Block(0);
    EXPECT_DOUBLE_EQ(block->base.x, 2);
    EXPECT_EQ(block->flags, 4);
    ASSERT_NE(block->next, nullptr);
    EXPECT_EQ(block->next->kind, kCadFlatCircle);
}

TEST(DxfReader, FilesOnDisk) {
    test::TemporaryFolder folder;
    // The sample written with CR LF ends and read from disk must match the in-memory reading.
    const std::string path = folder.Write("plan.dxf", AsciiDxf(Groups(kSample), "\r\n"));
    const auto drawing = ReadDxfDrawing(path);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(Dump(*drawing), Dump(*ReadGroups(kSample)));
    // A missing file and a folder both give nullptr.
    EXPECT_EQ(ReadDxfDrawing((folder.path() / "missing.dxf").string()), nullptr);
    EXPECT_EQ(ReadDxfDrawing(folder.path().string()), nullptr);  // a folder is no drawing
}

}  // namespace
}  // namespace draftsrc
