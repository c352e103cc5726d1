// Shape building on drawings made in memory: curves, bulges, texts, inserts,
// ring orientation and damaged records.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/tests/CadTestDrawing.h"

namespace draftsrc {
namespace {

using test::DrawingBuilder;
using test::InMemoryTable;

constexpr double kPi = std::numbers::pi;

std::vector<EVertex> PointsOf(CadTable& table, long id) {
    std::unique_ptr<EShape> shape = table.GetShape(id);
    auto* multi = dynamic_cast<EMultiShape*>(shape.get());
    return multi != nullptr ? multi->GetPoints() : std::vector<EVertex>{};
}

std::vector<long> PartSizes(CadTable& table, long id) {
    std::unique_ptr<EShape> shape = table.GetShape(id);
    auto* multi = dynamic_cast<EMultiShape*>(shape.get());
    std::vector<long> sizes;
    for (long part = 0; multi != nullptr && part < multi->GetNumParts(); ++part) {
        sizes.push_back(multi->GetPartSize(part));
    }
    return sizes;
}

void ExpectPoints(const std::vector<EVertex>& actual, const std::vector<EVertex>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "point " << i;
    }
}

CadFlatArc& AddArc(DrawingBuilder& drawing, double startDegrees, double endDegrees) {
    auto& arc = drawing.Append<CadFlatArc>(kCadFlatArc);
    arc.radius = 2;
    arc.startAngle = startDegrees * kPi / 180;
    arc.endAngle = endDegrees * kPi / 180;
    return arc;
}

TEST(CadShape, CirclesAndArcsAreTracedInDegreeSteps) {
    DrawingBuilder drawing;
    auto& circle = drawing.Append<CadFlatCircle>(kCadFlatCircle);
    circle.centre = {5, 5};
    circle.radius = 1;
    AddArc(drawing, 0, 90);
    InMemoryTable table(drawing.Take(), kCadLines, "arcs.dxf");

    const std::vector<EVertex> ring = PointsOf(table.Table(), 1);
    ASSERT_EQ(ring.size(), 361u);  // 0 to 359 degrees and the exact point at 2 pi
    EXPECT_DOUBLE_EQ(ring.front().x, 6);
    EXPECT_DOUBLE_EQ(ring.back().x, 5 + std::cos(2 * kPi));
    EXPECT_DOUBLE_EQ(ring.back().y, 5 + std::sin(2 * kPi));
    for (std::size_t i = 1; i < ring.size(); ++i) {
        const double step = std::hypot(ring[i].x - ring[i - 1].x, ring[i].y - ring[i - 1].y);
        EXPECT_NEAR(step, 2 * std::sin(kPi / 360), 1e-9);
    }

    const std::vector<EVertex> quarter = PointsOf(table.Table(), 2);
    EXPECT_GE(quarter.size(), 91u);
    EXPECT_LE(quarter.size(), 92u);
    EXPECT_DOUBLE_EQ(quarter.back().x, 2 * std::cos(kPi / 2));
    EXPECT_DOUBLE_EQ(quarter.back().y, 2);
}

TEST(CadShape, ArcsRunCounterClockwiseExceptInDgnDrawings) {
    // 300 to 60 degrees: through 0 in a DXF drawing, backwards through 180 in a DGN one.
    struct Case {
        int32_t source;
        const char* name;
        double throughX;
        std::size_t points;
    };
    for (const Case& c :
         {Case{kCadSourceDxf, "arc.dxf", 2, 122}, {kCadSourceDgn, "arc.dgn", -2, 242}}) {
        DrawingBuilder drawing(c.source);
        AddArc(drawing, 300, 60);
        InMemoryTable table(drawing.Take(), kCadLines, c.name);
        const std::vector<EVertex> points = PointsOf(table.Table(), 1);
        EXPECT_NEAR(static_cast<double>(points.size()), static_cast<double>(c.points), 1) << c.name;
        bool through = false;
        for (const EVertex& p : points) {
            through = through || (std::fabs(p.x - c.throughX) < 1e-9 && std::fabs(p.y) < 1e-9);
        }
        EXPECT_TRUE(through) << c.name;
        EXPECT_NEAR(points.back().x, 2 * std::cos(kPi / 3), 1e-12) << c.name;
    }
}

TEST(CadShape, BulgesTraceArcsInTenDegreeSteps) {
    DrawingBuilder drawing;
    auto& lw = drawing.Append<CadFlatLwPolyline>(kCadFlatLwPolyline);
    lw.vertexCount = 2;
    lw.vertices = drawing.Arena().NewArray<CadBulgeVertex>(2);
    lw.vertices[0] = {0, 0, 1};  // half circle to the next vertex
    lw.vertices[1] = {2, 0, 0};
    InMemoryTable table(drawing.Take(), kCadLines, "bulge.dxf");

    const std::vector<EVertex> points = PointsOf(table.Table(), 1);
    ASSERT_GE(points.size(), 19u);
    EXPECT_NEAR(points.front().x, 0, 1e-9);
    EXPECT_NEAR(points.back().x, 2, 1e-9);
    bool belowCentre = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(std::hypot(points[i].x - 1, points[i].y), 1, 1e-9) << i;
        EXPECT_LE(points[i].y, 1e-9) << "a positive bulge turns counter-clockwise";
        belowCentre = belowCentre || std::fabs(points[i].y + 1) < 1e-9;
        if (i > 0 && i + 1 < points.size()) {
            const double chord =
                std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
            EXPECT_NEAR(chord, 2 * std::sin(kPi / 36), 1e-9) << i;
        }
    }
    EXPECT_TRUE(belowCentre);
}

struct TextCase {
    const char* what;
    int16_t horizontal;
    int16_t vertical;
    double rotationDegrees;
    std::vector<EVertex> expected;
};

TEST(CadShape, TextsAreLinesPlacedByTheirJustification) {
    // Four characters of height 2: line height 3, length 6.
    const TextCase cases[] = {
        {"left", 0, 0, 0, {{10, 10}, {16, 10}}},
        {"aligned", 3, 0, 0, {{10, 10}, {16, 10}}},
        {"fit", 5, 1, 0, {{10, 10}, {16, 10}}},
        {"right", 2, 0, 0, {{20, 20}, {14, 20}}},
        {"right top rotated", 2, 3, 90, {{23, 20}, {23, 14}}},
        {"right middle", 2, 2, 0, {{20, 19.1}, {14, 19.1}}},
        {"centre", 1, 0, 0, {{20, 20}, {17, 20}, {23, 20}}},
        {"centre top", 1, 3, 0, {{20, 17}, {17, 17}, {23, 17}}},
        {"middle", 4, 0, 0, {{20, 19.1}, {17, 19.1}, {23, 19.1}}},
    };
    for (const TextCase& c : cases) {
        DrawingBuilder drawing;
        auto& text = drawing.Append<CadTextRecord>(kCadText);
        text.insertion = {10, 10};
        text.alignment = {20, 20};
        text.height = 2;
        text.rotation = c.rotationDegrees * kPi / 180;
        text.text = "ABCD";
        text.horizontalJustification = c.horizontal;
        text.verticalJustification = c.vertical;
        InMemoryTable table(drawing.Take(), kCadTexts, "text.dxf");
        SCOPED_TRACE(c.what);
        ExpectPoints(PointsOf(table.Table(), 1), c.expected);
    }
}

TEST(CadShape, MultilineTextsHangFromTheirAttachmentRow) {
    const std::pair<int16_t, double> cases[] = {{1, 7}, {3, 7}, {5, 8.5}, {7, 10}, {0, 10}};
    for (const auto& [attachment, y] : cases) {
        DrawingBuilder drawing;
        auto& text = drawing.Append<CadMText>(kCadMText);
        text.insertion = {10, 10};
        text.height = 2;
        text.text = "ABCD";
        text.attachment = attachment;
        InMemoryTable table(drawing.Take(), kCadTexts, "mtext.dxf");
        SCOPED_TRACE(attachment);
        ExpectPoints(PointsOf(table.Table(), 1), {{10, y}, {16, y}});
    }
}

// A block holding the unit square as a closed lightweight polyline.
int AddSquareBlock(DrawingBuilder& drawing) {
    const int block = drawing.BeginBlock("SQUARE");
    auto& lw = drawing.Append<CadFlatLwPolyline>(kCadFlatLwPolyline);
    lw.vertexCount = 4;
    lw.closed = 1;
    lw.vertices = drawing.Arena().NewArray<CadBulgeVertex>(4);
    lw.vertices[0] = {0, 0, 0};
    lw.vertices[1] = {1, 0, 0};
    lw.vertices[2] = {1, 1, 0};
    lw.vertices[3] = {0, 1, 0};
    drawing.EndBlock();
    return block;
}

CadInsert& AddInsert(DrawingBuilder& drawing, int block, CadPoint3 at, double degrees,
                     double scale) {
    auto& insert = drawing.Append<CadInsert>(kCadInsert);
    insert.block = block;
    insert.insertion = at;
    insert.rotation = degrees * kPi / 180;
    insert.scale = {scale, scale, scale};
    return insert;
}

TEST(CadShape, InsertsRotateScaleAndNest) {
    DrawingBuilder drawing;
    const int square = AddSquareBlock(drawing);
    const int outer = drawing.BeginBlock("OUTER");
    AddInsert(drawing, square, {5, 0, 0}, 90, 1);
    drawing.EndBlock();
    AddInsert(drawing, square, {10, 0, 0}, 90, 2);
    AddInsert(drawing, outer, {0, 0, 0}, 90, 1);
    auto& arrayed = AddInsert(drawing, square, {0, 0, 0}, 0, 1);
    arrayed.columnCount = 2;
    arrayed.rowCount = 2;
    arrayed.columnSpacing = 10;
    arrayed.rowSpacing = 20;
    InMemoryTable table(drawing.Take(), kCadLines, "inserts.dxf");

    ExpectPoints(PointsOf(table.Table(), 1), {{10, 0}, {10, 2}, {8, 2}, {8, 0}, {10, 0}});
    // Both quarter turns apply: the square ends half a turn round, at (0, 5).
    ExpectPoints(PointsOf(table.Table(), 2), {{0, 5}, {-1, 5}, {-1, 4}, {0, 4}, {0, 5}});
    EXPECT_EQ(PartSizes(table.Table(), 3), (std::vector<long>{5, 5, 5, 5}));
    const ERectangle extent = table.Table().GetShape(3)->GetExtent();
    EXPECT_EQ(extent, ERectangle(0, 0, 11, 21));
}

TEST(CadShape, AreaRingsAreTurnedClockwise) {
    DrawingBuilder drawing;
    for (int clockwise = 0; clockwise < 2; ++clockwise) {
        auto& lw = drawing.Append<CadFlatLwPolyline>(kCadFlatLwPolyline);
        lw.vertexCount = 4;
        lw.closed = 1;
        lw.vertices = drawing.Arena().NewArray<CadBulgeVertex>(4);
        const double y = clockwise != 0 ? -1 : 1;
        lw.vertices[0] = {0, 0, 0};
        lw.vertices[1] = {1, 0, 0};
        lw.vertices[2] = {1, y, 0};
        lw.vertices[3] = {0, y, 0};
    }
    InMemoryTable table(drawing.Take(), kCadAreas, "rings.dxf");
    for (long id = 1; id <= 2; ++id) {
        const std::vector<EVertex> ring = PointsOf(table.Table(), id);
        double twiceArea = 0;
        for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
            twiceArea += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
        }
        EXPECT_LT(twiceArea, 0) << "ring " << id << " is not clockwise";
    }
}

TEST(CadShape, DamagedRecordsGiveBoundedShapes) {
    DrawingBuilder drawing;
    // A polyface whose faces name vertices that do not exist.
    auto& polyface = drawing.Append<CadFlatPolyline>(kCadFlatPolyline);
    polyface.flags = 64;
    for (int i = 0; i < 3; ++i) {
        auto& vertex = drawing.Append<CadFlatVertex>(kCadFlatVertex);
        vertex.position = {static_cast<double>(i), static_cast<double>(i * i)};
    }
    auto& face = drawing.Append<CadFaceRecord>(kCadFaceRecord);
    face.index[0] = 1;
    face.index[1] = 7;
    face.index[2] = -2;
    face.index[3] = INT32_MIN;
    auto& far = drawing.Append<CadFaceRecord>(kCadFaceRecord);
    far.index[0] = 6000;
    far.index[1] = 3;
    far.index[2] = 0;
    far.index[3] = 2;
    drawing.Append<CadEntity>(kCadEndSequence);
    // A block that inserts itself, and one arrayed absurdly often.
    const int selfish = drawing.BeginBlock("SELF");
    auto& line = drawing.Append<CadFlatLine>(kCadFlatLine);
    line.end = {1, 1};
    drawing.Append<CadInsert>(kCadInsert).block = 0;
    drawing.EndBlock();
    AddInsert(drawing, selfish, {0, 0, 0}, 0, 1);
    auto& huge = AddInsert(drawing, selfish, {0, 0, 0}, 0, 1);
    huge.rowCount = 1000000000;
    huge.columnCount = 1000000000;
    huge.rowSpacing = 1;
    AddInsert(drawing, selfish, {0, 0, 0}, 0, NAN);
    InMemoryTable table(drawing.Take(), kCadLines, "damaged.dxf");

    ASSERT_EQ(table.Table().GetNumRecords(), 4);
    // Face 1: vertex 1, nothing for 7, the hidden edge to vertex 2 ends the
    // part, nothing for the least integer, vertex 1 again. Face 2: vertices
    // 3 and 2, nothing for 6000 and 0.
    EXPECT_EQ(PartSizes(table.Table(), 1), (std::vector<long>{2, 1, 2}));
    // The block's line, without the block inserting itself again.
    EXPECT_EQ(PartSizes(table.Table(), 2), (std::vector<long>{2}));
    const std::vector<long> arrayed = PartSizes(table.Table(), 3);
    long total = 0;
    for (long size : arrayed) {
        total += size;
    }
    EXPECT_GT(total, 2);
    EXPECT_LE(static_cast<std::size_t>(total), CadShapeBuilder::kMaxPoints);
    EXPECT_TRUE(PointsOf(table.Table(), 4).empty());  // no finite point
}

}  // namespace
}  // namespace draftsrc
