// Shapes without a server: extended WKB read as hostile input, generated shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "platform/kovaclient/Shape.h"

namespace {

// Each value becomes one byte, so callers pass values from 0 to 255.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// Lowest byte first, matching byte order marker 1 in the cases; for example u32(1 | 0x20000000)
// gives bytes 01 00 00 20.
std::string u32(uint32_t v) {
    return bytes({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)});
}
// The double's bytes are copied as they lie in memory, so these cases, marked as byte order 1,
// assume a little-endian host.
std::string f64(double d) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &d, 8);
    return out;
}

// Each case pairs hand-built WKB with the code readEwkb must return and the kind it must leave.
// Every rejected input must give KV_INVALID_SHAPE and a nil kind. The type words follow WKB: 1
// point, 2 line string, 3 polygon, 4 multipoint, 6 multipolygon, 7 collection, 8 circular string.
// The huge counts claim far more members than the remaining bytes hold, so the reader must refuse
// them from the length.
TEST(Shape, ExtendedWkbAsHostileInput) {
    // One order byte, a four-byte type and two doubles: 21 bytes in all, which the "cut short" and
    // "trailing bytes" cases shrink or grow by one.
    const std::string point = bytes({1}) + u32(1) + f64(1) + f64(2);
    // Order byte, type 2, a point count of 2, then the two coordinate pairs.
    const std::string line = bytes({1}) + u32(2) + u32(2) + f64(0) + f64(0) + f64(1) + f64(1);
    // The flag bit in the type word says a four-byte SRID comes before the coordinates.
    const std::string withSrid = bytes({1}) + u32(1 | 0x20000000) + u32(5070) + f64(1) + f64(2);
    const struct {
        const char* label;
        std::string wkb;
        int32_t code;
        int32_t kind;
    } cases[] = {
        {"point", point, KV_SUCCESS, KV_POINT_ENTITY},
        {"point with SRID", withSrid, KV_SUCCESS, KV_POINT_ENTITY},
        {"line", line, KV_SUCCESS, KV_LINE_ENTITY},
        {"empty input", "", KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"bad byte order", bytes({7}) + point.substr(1), KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"cut short", point.substr(0, point.size() - 1), KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"trailing bytes", point + "x", KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"huge point count", bytes({1}) + u32(2) + u32(0xFFFFFFFF) + f64(0), KV_INVALID_SHAPE,
         KV_NIL_ENTITY},
        {"huge ring count", bytes({1}) + u32(3) + u32(0x40000000), KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"huge part count", bytes({1}) + u32(6) + u32(0x7FFFFFFF), KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"multipolygon holding a point", bytes({1}) + u32(6) + u32(1) + point, KV_INVALID_SHAPE,
         KV_NIL_ENTITY},
        {"child with other dimensions",
         bytes({1}) + u32(4) + u32(1) + bytes({1}) + u32(1001) + f64(1) + f64(2) + f64(3),
         KV_INVALID_SHAPE, KV_NIL_ENTITY},
        {"curve: no place in the model", bytes({1}) + u32(8) + u32(0), KV_SUCCESS, KV_NIL_ENTITY},
        {"mixed collection", bytes({1}) + u32(7) + u32(2) + point + line, KV_SUCCESS,
         KV_NIL_ENTITY},
        {"empty point", bytes({1}) + u32(1) + f64(NAN) + f64(NAN), KV_SUCCESS, KV_NIL_ENTITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh shape for each case, so the kind checked comes from this read alone.
        KV_Shape shape;
        EXPECT_EQ(kova::readEwkb(c.wkb, shape), c.code);
        EXPECT_EQ(shape.kind, c.kind);
    }
    // Deeply nested collections stop at the depth limit.
    std::string nested = point;
    // Fifty wraps, each a one-member collection around the last; the read must succeed with a nil
    // shape rather than fail.
    for (int i = 0; i < 50; ++i)
        nested = bytes({1}) + u32(7) + u32(1) + nested;
    KV_Shape shape;
    EXPECT_EQ(kova::readEwkb(nested, shape), KV_SUCCESS);
    EXPECT_EQ(shape.kind, KV_NIL_ENTITY);
}

// Offsets 0, 4 and 8 split the eleven points into a square from 0 to 10, a square from 2 to 4
// inside it, and a triangle. Each ring gets its first point repeated to close it, so 11 + 3 = 14
// points and ring starts 0, 5, 10. Parts {0, 2} mean the first polygon takes rings 0 and 1 and the
// second starts at ring 2.
TEST(Shape, WrittenAndReadBackAlike) {
    const KV_POINT ring[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0},  {2, 2},  {2, 4},
                             {4, 4}, {4, 2},  {20, 20}, {20, 30}, {30, 30}};
    const double z[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const int32_t offsets[] = {0, 4, 8};
    KV_Shape made;
    ASSERT_EQ(KV_shape_generate_polygon(11, 3, offsets, ring, z, nullptr, &made), KV_SUCCESS);
    // The second ring lies in the first: one polygon with a hole, and a second polygon.
    EXPECT_TRUE(made.multipart);
    EXPECT_EQ(made.parts, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(made.subparts, (std::vector<int32_t>{0, 5, 10}));  // rings closed
    EXPECT_EQ(made.points.size(), 14u);
    KV_Shape read;
    // The SRID, the Z flag, the part and ring offsets and the z values must all survive writing
    // and reading back.
    ASSERT_EQ(kova::readEwkb(kova::writeEwkb(made, 5070), read), KV_SUCCESS);
    EXPECT_EQ(read.srid, 5070);
    EXPECT_TRUE(read.hasZ);
    EXPECT_EQ(read.parts, made.parts);
    EXPECT_EQ(read.subparts, made.subparts);
    EXPECT_EQ(read.z, made.z);
    ASSERT_EQ(read.points.size(), made.points.size());
    // Ring three holds indexes 10 to 13; 13 is the closing copy of its first point (20, 20).
    EXPECT_EQ(read.points[13].x, 20);
    EXPECT_EQ(read.points[13].y, 20);
}

TEST(Shape, GeneratedShapesAreChecked) {
    // The segments (0,0)-(5,5) and (5,0)-(0,5) cross, so the four-point line is not simple.
    const KV_POINT bow[] = {{0, 0}, {5, 5}, {5, 0}, {0, 5}};
    const KV_POINT bad[] = {{0, 0}, {NAN, 1}};
    // Part offsets must rise; 3 followed by 2 must be refused.
    const int32_t descending[] = {0, 3, 2};
    KV_SHAPE shape = nullptr;
    KV_shape_create(nullptr, &shape);
    EXPECT_EQ(KV_shape_generate_line(4, 1, nullptr, bow, nullptr, nullptr, shape), KV_SUCCESS);
    EXPECT_TRUE(KV_shape_is_line(shape));
    EXPECT_FALSE(KV_shape_is_simple_line(shape));
    int32_t entity = 0;
    KV_shape_get_entity(shape, &entity);
    EXPECT_EQ(entity, KV_LINE_ENTITY);
    EXPECT_EQ(KV_shape_generate_simple_line(4, 1, nullptr, bow, nullptr, nullptr, shape),
              KV_NOT_SIMPLE);
    EXPECT_TRUE(KV_shape_is_line(shape));  // left as it was
    // Only the first two points: a single segment, which is simple.
    EXPECT_EQ(KV_shape_generate_simple_line(2, 1, nullptr, bow, nullptr, nullptr, shape),
              KV_SUCCESS);
    KV_shape_get_entity(shape, &entity);
    EXPECT_EQ(entity, KV_SIMPLE_LINE_ENTITY);
    EXPECT_EQ(KV_shape_generate_line(2, 1, nullptr, bad, nullptr, nullptr, shape),
              KV_INVALID_SHAPE);
    EXPECT_EQ(KV_shape_generate_line(4, 3, descending, bow, nullptr, nullptr, shape),
              KV_INVALID_SHAPE);
    // Two points cannot make a ring, so no polygon.
    EXPECT_EQ(KV_shape_generate_polygon(2, 1, nullptr, bow, nullptr, nullptr, shape),
              KV_INVALID_SHAPE);
    EXPECT_EQ(KV_shape_generate_point(0, bow, nullptr, nullptr, shape), KV_INVALID_SHAPE);
    // Three points make a multipoint, reported as the point kind with the multipart flag ORed in.
    ASSERT_EQ(KV_shape_generate_point(3, bow, nullptr, nullptr, shape), KV_SUCCESS);
    KV_shape_get_entity(shape, &entity);
    EXPECT_EQ(entity, KV_POINT_ENTITY | KV_MULTIPART_ENTITY);

    // Buffers give up detail before they give up.
    KV_SHAPE zone = nullptr;
    KV_shape_create(nullptr, &zone);
    ASSERT_EQ(KV_shape_generate_point(1, bow, nullptr, nullptr, shape), KV_SUCCESS);
    // Radius 10 around (0,0) with room for 20000 points: four quarters of eight segments give 32
    // points, plus one to close the ring, 33.
    ASSERT_EQ(KV_shape_generate_buffer(shape, 10, 20000, zone), KV_SUCCESS);
    int32_t points = 0;
    KV_shape_get_num_points(zone, &points);
    EXPECT_EQ(points, 33);  // eight segments a quarter, closed
    // A cap of ten points makes the buffer coarser rather than fail.
    ASSERT_EQ(KV_shape_generate_buffer(shape, 10, 10, zone), KV_SUCCESS);
    KV_shape_get_num_points(zone, &points);
    EXPECT_LE(points, 10);
    // A cap of four points is too few for any ring.
    EXPECT_EQ(KV_shape_generate_buffer(shape, 10, 4, zone), KV_TOO_MANY_POINTS);
    KV_ENVELOPE e{};
    KV_shape_get_extent(zone, &e);
    // The point is at (0,0) and the radius is 10, so the easternmost x is 10.
    EXPECT_NEAR(e.maxx, 10, 1e-9);
    KV_shape_free(zone);
    KV_shape_free(shape);
}

}  // namespace
