// The kinds only a whole reading takes, from DWG objects written bit by bit:
// the values the drawings store differently from DXF (angles in radians),
// and counts that claim more than the object holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plugins/draftsrc/dwg/DwgEntityConverter.h"
#include "plugins/draftsrc/dwg/DwgObject.h"
#include "plugins/draftsrc/dwg/DwgSections.h"

namespace draftsrc {
namespace {

// Bits written most significant first, as the drawings store them.
class BitWriter {
  public:
    void Bits(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            if (bits_ % 8 == 0) {
                bytes_.push_back(0);
            }
            if ((value >> i & 1) != 0) {
                bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
            }
            ++bits_;
        }
    }
    void Bit(bool value) { Bits(value ? 1 : 0, 1); }
    void RawChar(uint8_t value) { Bits(value, 8); }
    // Raw values wider than a byte go least significant byte first.
    void Raw(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            RawChar(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void RawDouble(double value) {
        uint64_t raw = 0;
        std::memcpy(&raw, &value, 8);
        Raw(raw, 8);
    }
    void BitShort(int16_t value) {
        Bits(0, 2);
        Raw(static_cast<uint16_t>(value), 2);
    }
    void BitLong(int32_t value) {
        Bits(0, 2);
        Raw(static_cast<uint32_t>(value), 4);
    }
    void BitDouble(double value) {
        Bits(0, 2);
        RawDouble(value);
    }
    void Point2(double x, double y) {
        RawDouble(x);
        RawDouble(y);
    }
    void Point3(double x, double y, double z) {
        BitDouble(x);
        BitDouble(y);
        BitDouble(z);
    }
    void Text(const std::string& text) {
        BitShort(static_cast<int16_t>(text.size()));
        for (const char c : text) {
            RawChar(static_cast<uint8_t>(c));
        }
    }
    void Handle(uint8_t code, uint8_t value) {
        RawChar(static_cast<uint8_t>(code << 4 | 1));
        RawChar(value);
    }
    // A raw value over what was written at bit `at`.
    void RawAt(uint64_t at, uint64_t value, int bytes) {
        for (int bit = 0; bit < 8 * bytes; ++bit, ++at) {
            const bool set = (value >> (8 * (bit / 8)) >> (7 - bit % 8) & 1) != 0;
            const uint8_t mask = static_cast<uint8_t>(0x80 >> (at % 8));
            bytes_[at / 8] = set ? bytes_[at / 8] | mask : bytes_[at / 8] & ~mask;
        }
    }
    uint64_t Position() const { return bits_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    uint64_t bits_ = 0;
};

// An R2000 entity object of the type with its own data written by `body`:
// its size, the common entity data of a model space entity with no links,
// and the handle stream (no dictionary, layer 0x10).
template <class Body>
std::vector<uint8_t> EntityObject(int16_t type, Body body) {
    BitWriter data;
    data.BitShort(type);
    const uint64_t sizeAt = data.Position();
    data.Raw(0, 4);  // the handle stream's bit position, set below
    data.Handle(0, 0x42);
    data.BitShort(0);  // no extended data
    data.Bit(false);   // no graphic
    data.Bits(2, 2);   // model space
    data.BitLong(0);   // reactors
    data.Bit(true);    // no links
    data.BitShort(256);
    data.BitDouble(1);  // linetype scale
    data.Bits(0, 2);    // linetype by layer
    data.Bits(0, 2);    // plot style by layer
    data.BitShort(0);   // visible
    data.RawChar(0);    // line weight
    body(data);
    const uint64_t handles = data.Position();
    data.Handle(4, 0x20);  // dictionary
    data.Handle(5, 0x10);  // layer
    for (int i = 0; i < 4; ++i) {
        data.Handle(5, 0x30);  // the entity's own handles
    }
    data.RawAt(sizeAt, handles, 4);
    const std::vector<uint8_t>& bytes = data.Bytes();
    std::vector<uint8_t> object = {static_cast<uint8_t>(bytes.size() & 0xFF),
                                   static_cast<uint8_t>(bytes.size() >> 8)};
    object.insert(object.end(), bytes.begin(), bytes.end());
    object.insert(object.end(), {0, 0});  // the checksum, not read
    return object;
}

// The object read whole as the reader reads it; null when it is refused.
struct Converted {
    CadDrawing drawing;
    const CadEntity* record = nullptr;
};

void Convert(const std::vector<uint8_t>& object, Converted& out) {
    DwgSections sections;
    sections.release = DwgRelease::R2000;
    sections.objects = object;
    DwgObject dwg;
    ASSERT_TRUE(dwg.Open(sections, 0));
    out.drawing.readWhole = true;
    DwgTableIndex tables;
    tables.layers[0x10] = 0;
    out.drawing.layers.push_back({"0", 0, 7, 0});
    const std::unordered_map<int32_t, std::string> classes;
    CadCurveBudget budget(object.size());
    DwgEntityConverter converter(out.drawing, tables, classes, true, budget);
    ASSERT_TRUE(converter.IsEntityType(dwg.type));
    DwgEntityLinks links;
    out.record = converter.Convert(dwg, links);
}

void HatchStart(BitWriter& d, int32_t paths) {
    d.BitDouble(0);     // elevation
    d.Point3(0, 0, 1);  // normal
    d.Text("SOLID");    // pattern
    d.Bit(true);        // solid fill
    d.Bit(false);       // associative
    d.BitLong(paths);
}

// An edge path's arc angles are radians, where DXF gives degrees; a
// clockwise arc keeps its mirror image's angles.
TEST(DwgWholeEntities, HatchArcEdgesInRadians) {
    const double pi = 3.14159265358979323846;
    const std::vector<uint8_t> object = EntityObject(kDwgHatch, [&](BitWriter& d) {
        HatchStart(d, 1);
        d.BitLong(0);  // an edge path
        d.BitLong(2);
        d.RawChar(2);  // an arc from 180 to 0 degrees, clockwise: over the top
        d.Point2(0, 0);
        d.BitDouble(1);
        d.BitDouble(pi);
        d.BitDouble(0);
        d.Bit(false);
        d.RawChar(1);  // the line closing it
        d.Point2(1, 0);
        d.Point2(-1, 0);
        d.BitLong(0);   // boundary objects
        d.BitShort(1);  // what follows the paths is not read
    });
    Converted read;
    Convert(object, read);
    const auto* hatch = EntityAs<CadPathSet>(read.record);
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->kind, kCadHatch);
    EXPECT_STREQ(hatch->name, "SOLID");
    EXPECT_EQ(hatch->flags, 1);
    ASSERT_EQ(hatch->partCount, 1);
    double top = -1;
    for (int i = 0; i < hatch->pointCount; ++i) {
        top = std::max(top, hatch->points[i].y);
        EXPECT_GE(hatch->points[i].y, -1e-12);
    }
    EXPECT_NEAR(top, 1, 1e-9);
    const CadPoint3& first = hatch->points[0];
    const CadPoint3& last = hatch->points[hatch->pointCount - 1];
    EXPECT_EQ(first.x, last.x);
    EXPECT_EQ(first.y, last.y);
}

// Counts that claim more than the object holds read no further than the
// object and set nothing aside for what is not there: the object is
// refused as one read past its end is.
TEST(DwgWholeEntities, CountsBeyondTheObjectAreRefused) {
    const struct {
        const char* what;
        int16_t type;
        void (*body)(BitWriter&);
    } cases[] = {
        {"hatch paths", kDwgHatch,
         [](BitWriter& d) {
             HatchStart(d, 0x7FFFFFFF);
             d.BitLong(2);  // one polyline path of no vertices
             d.Bit(false);
             d.Bit(false);
             d.BitLong(0);
             d.BitLong(0);
         }},
        {"hatch edges", kDwgHatch,
         [](BitWriter& d) {
             HatchStart(d, 1);
             d.BitLong(0);
             d.BitLong(0x7FFFFFFF);
             d.RawChar(1);
             d.Point2(0, 0);
             d.Point2(1, 1);
         }},
        {"hatch polyline vertices", kDwgHatch,
         [](BitWriter& d) {
             HatchStart(d, 1);
             d.BitLong(2);
             d.Bit(true);
             d.Bit(true);
             d.BitLong(0x7FFFFFFF);
             d.Point2(0, 0);
             d.BitDouble(1);
         }},
        {"spline knots", kDwgSpline,
         [](BitWriter& d) {
             d.BitLong(1);  // by control points
             d.BitLong(3);
             d.Bit(false);
             d.Bit(false);
             d.Bit(false);
             d.BitDouble(0);
             d.BitDouble(0);
             d.BitLong(0x7FFFFFFF);
             d.BitLong(4);
             d.Bit(false);
             d.BitDouble(0);
         }},
        {"leader points", kDwgLeader,
         [](BitWriter& d) {
             d.Bit(false);
             d.BitShort(3);
             d.BitShort(0);
             d.BitLong(0x7FFFFFFF);
             d.Point3(1, 2, 0);
         }},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> object = EntityObject(c.type, c.body);
        Converted read;
        Convert(object, read);
        EXPECT_EQ(read.record, nullptr) << c.what;
        EXPECT_LE(read.drawing.arena.BytesReserved(), std::size_t{1} << 20) << c.what;
    }
}

// A fit-point spline with its tangents is drawn through its fit points;
// the record's flags say closed, periodic and rational as DXF does.
TEST(DwgWholeEntities, SplineOfFitPoints) {
    const std::vector<uint8_t> object = EntityObject(kDwgSpline, [](BitWriter& d) {
        d.BitLong(2);  // by fit points
        d.BitLong(3);
        d.BitDouble(0);      // fit tolerance
        d.Point3(1, 0, 0);   // start tangent
        d.Point3(0, -1, 0);  // end tangent
        d.BitLong(3);
        d.Point3(0, 0, 0);
        d.Point3(10, 5, 0);
        d.Point3(20, 0, 0);
    });
    Converted read;
    Convert(object, read);
    const auto* spline = EntityAs<CadPathSet>(read.record);
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->kind, kCadSpline);
    EXPECT_EQ(spline->flags, 0);
    ASSERT_GE(spline->pointCount, 3);
    EXPECT_NEAR(spline->points[0].x, 0, 1e-12);
    EXPECT_NEAR(spline->points[spline->pointCount - 1].x, 20, 1e-12);
    double nearest = INFINITY;
    for (int i = 0; i < spline->pointCount; ++i) {
        nearest = std::min(nearest, std::hypot(spline->points[i].x - 10, spline->points[i].y - 5));
    }
    EXPECT_LT(nearest, 1e-9);
}

// The common dimension data up to the points of each kind (R2000).
void DimensionStart(BitWriter& d, const std::string& text) {
    d.Point3(0, 0, 1);  // normal
    d.Point2(5, 6);     // text middle
    d.BitDouble(0);     // elevation
    d.RawChar(0);       // flags 1
    d.Text(text);
    d.BitDouble(0);  // text rotation
    d.BitDouble(0);  // horizontal direction
    d.Point3(1, 1, 1);
    d.BitDouble(0);  // the block's rotation
    d.BitShort(5);   // attachment
    d.BitShort(1);   // line spacing style
    d.BitDouble(1);  // line spacing factor
    d.BitDouble(7.5);  // measurement
    d.Point2(0, 0);    // 12 point
}

// A dimension whose block is not in the drawing keeps what draws it from
// its points: each kind's points land where the DXF reader puts them.
TEST(DwgWholeEntities, DimensionWithoutItsBlockKeepsItsPoints) {
    const struct {
        const char* what;
        int16_t type;
        void (*points)(BitWriter&);
        int16_t kind;
        CadPoint3 definition, first, second, onCurve;
        double angle;
    } cases[] = {
        {"linear", kDwgDimensionLinear,
         [](BitWriter& d) {
             d.Point3(1, 2, 0);  // 13
             d.Point3(3, 4, 0);  // 14
             d.Point3(5, 9, 0);  // 10
             d.BitDouble(0);     // extension line rotation
             d.BitDouble(0.5);   // dimension line rotation
         },
         kCadDimensionRotated, {5, 9, 0}, {1, 2, 0}, {3, 4, 0}, {}, 0.5},
        {"diameter", kDwgDimensionDiameter,
         [](BitWriter& d) {
             d.Point3(1, 0, 0);   // 15
             d.Point3(-1, 0, 0);  // 10
             d.BitDouble(0);      // leader length
         },
         kCadDimensionDiameter, {-1, 0, 0}, {}, {}, {1, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> object = EntityObject(c.type, [&](BitWriter& d) {
            DimensionStart(d, "<> mm");
            c.points(d);
        });
        Converted read;
        Convert(object, read);
        const auto* dimension = EntityAs<CadDimension>(read.record);
        ASSERT_NE(dimension, nullptr) << c.what;
        EXPECT_EQ(dimension->block, -1) << c.what;
        EXPECT_EQ(dimension->type, c.kind) << c.what;
        EXPECT_STREQ(dimension->text, "<> mm") << c.what;
        EXPECT_EQ(dimension->measurement, 7.5) << c.what;
        EXPECT_EQ(dimension->angle, c.angle) << c.what;
        EXPECT_EQ(dimension->textMiddle.x, 5) << c.what;
        EXPECT_EQ(dimension->textMiddle.y, 6) << c.what;
        const std::pair<CadPoint3, CadPoint3> points[] = {{dimension->definition, c.definition},
                                                          {dimension->first, c.first},
                                                          {dimension->second, c.second},
                                                          {dimension->onCurve, c.onCurve}};
        for (const auto& [ours, wanted] : points) {
            EXPECT_EQ(ours.x, wanted.x) << c.what;
            EXPECT_EQ(ours.y, wanted.y) << c.what;
        }
    }
}

}  // namespace
}  // namespace draftsrc
