// DGN designs read whole: B-spline curves and surfaces traced from their
// poles, knots and weights, and complex chains and shapes joined, made from
// small written designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugins/draftsrc/dgn/DgnReader.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureSet.h"
#include "plugins/draftsrc/tests/CadTableFeatures.h"
#include "plugins/draftsrc/tests/DgnFixture.h"
#include "plugins/draftsrc/tests/DxfFixture.h"

namespace draftsrc {
namespace {

using test::BSplineCurve2D;
using test::BSplineCurveParts;
using test::BSplineSurface2D;
using test::BSplineValues;
using test::DgnElementBuilder;
using test::DgnFileBuilder;
using test::Line2D;
using test::TemporaryFolder;

std::unique_ptr<CadDrawing> Read(const std::vector<unsigned char>& bytes, bool whole) {
    return ReadDgnDrawingFromMemory(bytes.data(), bytes.size(), CadReadOptions{whole});
}

std::vector<unsigned char> Design(const std::vector<DgnElementBuilder>& elements) {
    return DgnFileBuilder().ControlBlock(false).Add(elements).Add(Line2D(0, 0, 9, 9)).Build();
}

std::vector<CadPoint3> Points(const CadPathSet& paths) {
    return {paths.points, paths.points + paths.pointCount};
}

double DistanceToOrigin(const CadPoint3& p) {
    return std::hypot(p.x, p.y);
}

// The nearest the line through the traced points comes to a point.
double Nearest(const std::vector<CadPoint3>& points, double x, double y) {
    double nearest = HUGE_VAL;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CadPoint3& a = points[i];
        const CadPoint3& b = i + 1 < points.size() ? points[i + 1] : a;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = dx * dx + dy * dy;
        const double t =
            length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0;
        nearest = std::min(nearest, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
    }
    return nearest;
}

// The curve's record, after which the line that follows the B-spline's
// components must still come as a record of its own.
const CadPathSet& CurveOf(const CadDrawing& drawing) {
    const CadEntity* first = drawing.firstEntity;
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first->next, nullptr);
    if (first != nullptr && first->next != nullptr) {
        EXPECT_EQ(first->next->kind, kCadFlatLine);
    }
    const auto* curve = EntityAs<CadPathSet>(first);
    if (curve == nullptr) {
        ADD_FAILURE() << "no path set first";
        static const CadPathSet kNone;
        return kNone;
    }
    return *curve;
}

TEST(DgnWhole, BSplineCurvesWithoutTheOptionGiveNothing) {
    const auto drawing =
        Read(Design(BSplineCurve2D({4, {{0, 0}, {100, 200}, {300, 200}, {400, 0}}})), false);
    ASSERT_NE(drawing->firstEntity, nullptr);
    EXPECT_EQ(drawing->firstEntity->kind, kCadFlatLine);
    EXPECT_EQ(drawing->firstEntity->next, nullptr);
    EXPECT_FALSE(drawing->readWhole);
}

// A cubic with four poles and no knots is a Bezier curve: it starts and
// ends on its end poles and passes through (P0 + 3 P1 + 3 P2 + P3) / 8.
TEST(DgnWhole, UniformCubicRunsThroughItsMiddle) {
    const auto drawing =
        Read(Design(BSplineCurve2D({4, {{0, 0}, {100, 200}, {300, 200}, {400, 0}}})), true);
    const CadPathSet& curve = CurveOf(*drawing);
    EXPECT_EQ(curve.kind, kCadBSpline);
    ASSERT_EQ(curve.partCount, 1);
    const std::vector<CadPoint3> points = Points(curve);
    ASSERT_GT(points.size(), 16u);
    EXPECT_DOUBLE_EQ(points.front().x, 0);
    EXPECT_DOUBLE_EQ(points.back().x, 400);
    EXPECT_DOUBLE_EQ(points.back().y, 0);
    EXPECT_LT(Nearest(points, 200, 150), 0.01);
    for (const CadPoint3& p : points) {
        EXPECT_TRUE(p.y >= 0 && p.y <= 150 + 1e-9) << p.y;
    }
    EXPECT_EQ(curve.flags, 0);
}

// A quadratic Bezier with weights 1, cos 45 degrees, 1 is a quarter circle.
TEST(DgnWhole, WeightsMakeRationalCurves) {
    BSplineCurveParts curve{3, {{1000, 0}, {1000, 1000}, {0, 1000}}};
    curve.weights = {1, std::sqrt(0.5), 1};
    const auto drawing = Read(Design(BSplineCurve2D(curve)), true);
    const std::vector<CadPoint3> points = Points(CurveOf(*drawing));
    ASSERT_GT(points.size(), 8u);
    for (const CadPoint3& p : points) {
        EXPECT_NEAR(DistanceToOrigin(p), 1000, 1e-3);
    }
    // Without the rational bit the same poles bulge less far out.
    curve.weights.clear();
    const auto plain = Read(Design(BSplineCurve2D(curve)), true);
    const std::vector<CadPoint3> polynomial = Points(CurveOf(*plain));
    EXPECT_LT(Nearest(polynomial, 750, 750), 0.05);
}

// Inner knots decide where the spans meet: an order-2 curve is its poles
// joined, whatever its knots, and a knot moved towards the start pulls the
// curve's middle towards the second pole.
TEST(DgnWhole, StoredKnotsShapeTheCurve) {
    BSplineCurveParts polygon{2, {{0, 0}, {100, 0}, {100, 100}}, {0.5}};
    const std::vector<CadPoint3> joined =
        Points(CurveOf(*Read(Design(BSplineCurve2D(polygon)), true)));
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_DOUBLE_EQ(joined[1].x, 100);
    EXPECT_DOUBLE_EQ(joined[1].y, 0);

    const std::vector<std::pair<int32_t, int32_t>> poles = {
        {0, 0}, {100, 0}, {200, 100}, {300, 0}, {400, 0}};
    const auto middle = [&](std::vector<double> knots) {
        const auto drawing = Read(Design(BSplineCurve2D({4, poles, std::move(knots)})), true);
        const std::vector<CadPoint3> points = Points(CurveOf(*drawing));
        double highest = 0;
        for (const CadPoint3& p : points) {
            highest = std::max(highest, p.y);
        }
        return highest;
    };
    const double uniform = middle({});
    EXPECT_NEAR(middle({0.5}), uniform, 1e-6);  // the uniform knot, stored
    EXPECT_GT(std::fabs(middle({0.1}) - uniform), 1);
}

// A closed curve comes back to where it starts without passing through its
// poles; the flag says it is closed.
TEST(DgnWhole, ClosedCurvesMeetThemselves) {
    BSplineCurveParts parts{3, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
    parts.closed = true;
    const auto drawing = Read(Design(BSplineCurve2D(parts)), true);
    const CadPathSet& curve = CurveOf(*drawing);
    const std::vector<CadPoint3> points = Points(curve);
    ASSERT_GT(points.size(), 8u);
    EXPECT_NEAR(points.front().x, points.back().x, 1e-9);
    EXPECT_NEAR(points.front().y, points.back().y, 1e-9);
    EXPECT_GT(Nearest(points, 0, 0), 15);
    EXPECT_LT(Nearest(points, 50, 0), 0.01);  // the middle of a side, uniform quadratic
    EXPECT_EQ(curve.flags, 1);
}

// Headers and components that make no curve are read without harm: the
// poles joined for an order the poles cannot carry, uniform knots for a
// knot list of the wrong length, no weights for weights of zero.
TEST(DgnWhole, HostileCurvesAreBounded) {
    const std::vector<std::pair<int32_t, int32_t>> poles = {
        {0, 0}, {100, 200}, {300, 200}, {400, 0}};
    const std::vector<CadPoint3> reference =
        Points(CurveOf(*Read(Design(BSplineCurve2D({4, poles})), true)));
    struct Case {
        const char* name;
        BSplineCurveParts curve;
        bool sameAsUniform;
        std::size_t points;  // 0: any
    };
    const Case cases[] = {
        {"OrderAboveThePoles", {17, poles}, false, 4},
        {"WrongKnotCount", {4, poles, {0.2, 0.4, 0.6}}, true, 0},
        {"FallingKnots",
         {4, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}}, {0.8, 0.2}},
         false,
         0},
        {"ZeroWeights", {4, poles, {}, {0, 0, 0, 0}}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawing = Read(Design(BSplineCurve2D(c.curve)), true);
        const std::vector<CadPoint3> points = Points(CurveOf(*drawing));
        ASSERT_GE(points.size(), 2u);
        for (const CadPoint3& p : points) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        if (c.points != 0) {
            EXPECT_EQ(points.size(), c.points);
        }
        if (c.sameAsUniform) {
            ASSERT_EQ(points.size(), reference.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                EXPECT_NEAR(points[i].x, reference[i].x, 1e-9);
                EXPECT_NEAR(points[i].y, reference[i].y, 1e-9);
            }
        }
    }
    // A header whose components never come, and components without a header.
    const auto lone = Read(DgnFileBuilder()
                               .ControlBlock(false)
                               .Add(BSplineCurve2D({4, poles})[0])
                               .Add(BSplineValues(26, {0.5}))
                               .Add(Line2D(0, 0, 9, 9))
                               .Build(),
                           true);
    ASSERT_NE(lone->firstEntity, nullptr);
    EXPECT_EQ(lone->firstEntity->kind, kCadFlatLine);
}

// A surface gives the curves of its net's outer rows and columns.
TEST(DgnWhole, SurfacesGiveTheirEdges) {
    const auto drawing =
        Read(Design(BSplineSurface2D(
                 3, 2, {{{0, 0}, {50, 20}, {100, 0}}, {{0, 100}, {50, 120}, {100, 100}}})),
             true);
    const CadPathSet& surface = CurveOf(*drawing);
    EXPECT_EQ(surface.kind, kCadBSplineSurface);
    ASSERT_EQ(surface.partCount, 4);
    const std::vector<CadPoint3> points = Points(surface);
    // Order 2 across the rows: the side edges are straight, corner to corner.
    const CadPoint3& sideStart = points[static_cast<std::size_t>(surface.partStarts[2])];
    EXPECT_DOUBLE_EQ(sideStart.x, 0);
    EXPECT_DOUBLE_EQ(sideStart.y, 0);
    EXPECT_DOUBLE_EQ(points.back().x, 100);
    EXPECT_DOUBLE_EQ(points.back().y, 100);
    EXPECT_LT(Nearest(points, 50, 110), 0.01);  // the top row's middle
}

// Through the tables: the new kinds take Entity values of their own, and
// complex chains and shapes read whole are one line or one ring.
TEST(DgnWhole, TablesNameTheKindsAndJoinComplexes) {
    DgnElementBuilder chain(12, 1, 44);
    chain.Word(36, 26 * 2 + 4).Word(38, 2);
    DgnElementBuilder shape(14, 1, 44);
    shape.Word(36, 26 * 3 + 4).Word(38, 3);
    const std::vector<unsigned char> bytes =
        DgnFileBuilder()
            .ControlBlock(false)
            .Add(BSplineCurve2D({4, {{0, 0}, {100, 200}, {300, 200}, {400, 0}}}))
            .Add(BSplineSurface2D(2, 2, {{{0, 0}, {10, 0}}, {{0, 10}, {10, 10}}}))
            .Add(chain)
            .Add(Line2D(0, 0, 50, 0))
            .Add(Line2D(50, 0, 50, 50))
            .Add(shape)
            .Add(Line2D(0, 0, 60, 0))
            .Add(Line2D(60, 0, 60, 60))
            .Add(Line2D(60, 60, 0, 0))
            .Build();
    TemporaryFolder folder;
    const std::string path = folder.Write("whole.dgn", std::string(bytes.begin(), bytes.end()));

    const std::vector<test::TableFeature> lines = test::ReadTableFeatures(path, kCadLines, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].entity, "BSpline");
    EXPECT_NEAR(lines[0].bounds.maxY, 150, 0.01);
    EXPECT_EQ(lines[1].entity, "BSplineSurface");
    EXPECT_EQ(lines[1].parts, 4);
    EXPECT_EQ(lines[2].entity, "Complex Chain");
    EXPECT_EQ(lines[2].parts, 1);
    EXPECT_EQ(lines[3].entity, "Complex Shape");
    EXPECT_EQ(lines[3].parts, 1);
    const std::vector<test::TableFeature> areas = test::ReadTableFeatures(path, kCadAreas, true);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].entity, "Complex Shape");
    EXPECT_EQ(areas[0].parts, 1);

    // Read by default the B-splines are not there and each component of a
    // complex is a part of its own.
    const std::vector<test::TableFeature> plain = test::ReadTableFeatures(path, kCadLines, false);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].parts, 2);
    EXPECT_EQ(plain[1].parts, 3);
}

// The design kept under tests/data for comparisons with GDAL and for
// screenshots is the one the helpers write.
TEST(DgnWhole, KeptShowcaseIsTheWrittenDesign) {
    const char* source = std::getenv("TRACTVIEW_SOURCE_DIR");
    if (source == nullptr) {
        GTEST_SKIP() << "TRACTVIEW_SOURCE_DIR is not set";
    }
    std::ifstream file(std::string(source) + "/plugins/draftsrc/tests/data/bspline_showcase.dgn",
                       std::ios::binary);
    const std::vector<unsigned char> kept((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    EXPECT_TRUE(kept == test::BSplineShowcaseDesign()) << "kept " << kept.size() << " bytes";
}

}  // namespace
}  // namespace draftsrc
