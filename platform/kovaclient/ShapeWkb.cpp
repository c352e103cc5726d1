// Extended well-known binary, read as hostile input: every count is checked against the
// bytes that remain before anything is allocated for it.
#include <cmath>
#include <cstring>

#include "platform/kovaclient/Shape.h"

namespace kova {
namespace {

// These EWKB flags sit in the high bits of the type word and are separate from the ISO thousands
// code handled in header().
constexpr uint32_t kZFlag = 0x80000000u, kMFlag = 0x40000000u, kSridFlag = 0x20000000u;
// The top geometry is depth 0; a collection at depth 2 is refused, so a collection inside a
// collection inside a collection reads as Unsupported.
constexpr int kMaxCollectionDepth = 2;

enum : uint32_t {
    kPoint = 1,
    kLine = 2,
    kPolygon = 3,
    kMultiPoint = 4,
    kMultiLine = 5,
    kMultiPolygon = 6,
    kCollection = 7
};

// readEwkb turns Malformed into KV_INVALID_SHAPE and Unsupported into an empty shape with
// KV_SUCCESS.
struct Malformed {};
struct Unsupported {};

// A cursor over the bytes in which every read calls need() first, so running out of input throws
// Malformed instead of reading past the end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    size_t remaining() const { return bytes_.size() - pos_; }
    bool atEnd() const { return pos_ == bytes_.size(); }
    void setLittle(bool little) { little_ = little; }

    uint8_t byte() {
        need(1);
        return static_cast<uint8_t>(bytes_[pos_++]);
    }
    uint32_t u32() {
        need(4);
        uint8_t b[4];
        std::memcpy(b, bytes_.data() + pos_, 4);
        pos_ += 4;
        // b[3] or b[0] is widened before the shift by 24 so the top byte cannot overflow a
        // promoted int; for example, bytes 01 00 00 00 give 1 when little-endian and 0x01000000
        // when big-endian.
        return little_ ? b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24
                       : b[3] | b[2] << 8 | b[1] << 16 | uint32_t(b[0]) << 24;
    }
    double f64() {
        need(8);
        uint8_t b[8];
        std::memcpy(b, bytes_.data() + pos_, 8);
        pos_ += 8;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            // Byte i of the value is b[i] in little-endian input and b[7 - i] in big-endian input.
            v |= uint64_t(b[little_ ? i : 7 - i]) << (8 * i);
        }
        double d;
        std::memcpy(&d, &v, 8);
        return d;
    }
    // A count of items of at least itemSize bytes each.
    uint32_t count(size_t itemSize) {
        const uint32_t n = u32();
        // Dividing avoids overflowing n * itemSize; for example, with 16-byte XY items and 40
        // bytes left, at most 2 items pass.
        if (n > remaining() / itemSize) {
            throw Malformed{};
        }
        return n;
    }

  private:
    void need(size_t n) const {
        if (remaining() < n) {
            throw Malformed{};
        }
    }
    std::string_view bytes_;
    size_t pos_ = 0;
    bool little_ = true;
};

struct Header {
    uint32_t type;
    bool z, m;
};

class ShapeReader {
  public:
    ShapeReader(Reader& in, KV_Shape& shape) : in_(in), shape_(shape) {}

    // The top header sets Z and M for the whole shape, and header(false) makes every nested
    // geometry match them.
    void readTop() {
        const Header h = header(true);
        shape_.hasZ = h.z, shape_.hasM = h.m;
        body(h, 0);
    }

  private:
    Header header(bool top) {
        // Each nested geometry carries its own byte-order byte, so the order is set again for
        // every header.
        const uint8_t order = in_.byte();
        if (order > 1) {
            throw Malformed{};
        }
        in_.setLittle(order == 1);
        uint32_t type = in_.u32();
        bool z = type & kZFlag, m = type & kMFlag;
        // The SRID is always read so its four bytes are consumed, but only the top geometry's
        // value is stored.
        if (type & kSridFlag) {
            const uint32_t srid = in_.u32();
            if (top) {
                shape_.srid = static_cast<int32_t>(srid);
            }
        }
        type &= 0x0FFFFFFFu;
        // The ISO code is in the thousands: 1 means Z, 2 means M and 3 means both; for example,
        // 3003 is a polygon with Z and M, and 4003 is Unsupported.
        const uint32_t iso = type / 1000;
        if (iso > 3) {
            throw Unsupported{};
        }
        z = z || iso == 1 || iso == 3;
        m = m || iso == 2 || iso == 3;
        if (!top && (z != shape_.hasZ || m != shape_.hasM)) {
            throw Malformed{};
        }
        return {type % 1000, z, m};
    }

    // Bytes per coordinate: 16 for XY, 24 for XYZ or XYM, 32 for XYZM.
    size_t coordinateSize() const { return 8 * (2 + shape_.hasZ + shape_.hasM); }

    // Every part must be of one entity kind, so a collection that mixes points and lines is
    // Unsupported.
    void family(int32_t kind) {
        if (shape_.kind != KV_NIL_ENTITY && shape_.kind != kind) {
            throw Unsupported{};
        }
        shape_.kind = kind;
    }

    void point(KV_POINT& p, double& z, double& m) {
        p.x = in_.f64();
        p.y = in_.f64();
        z = shape_.hasZ ? in_.f64() : 0;
        m = shape_.hasM ? in_.f64() : 0;
    }

    void addPoints(uint32_t n) {
        // The limit is checked against the total before anything is appended.
        if (shape_.points.size() + n > size_t(KV_MAX_SHAPE_POINTS)) {
            throw Malformed{};
        }
        for (uint32_t i = 0; i < n; ++i) {
            KV_POINT p;
            double z, m;
            point(p, z, m);
            shape_.points.push_back(p);
            if (shape_.hasZ)
                shape_.z.push_back(z);
            if (shape_.hasM)
                shape_.m.push_back(m);
        }
    }

    void readPoint() {
        family(KV_POINT_ENTITY);
        KV_POINT p;
        double z, m;
        point(p, z, m);
        // Both coordinates being NaN encodes an empty point, which adds no part.
        if (std::isnan(p.x) && std::isnan(p.y)) {
            return;  // an empty point
        }
        // parts holds indexes into subparts, and subparts holds indexes into points; a point
        // becomes one part with one subpart of one point.
        shape_.parts.push_back(static_cast<int32_t>(shape_.subparts.size()));
        shape_.subparts.push_back(static_cast<int32_t>(shape_.points.size()));
        shape_.points.push_back(p);
        if (shape_.hasZ)
            shape_.z.push_back(z);
        if (shape_.hasM)
            shape_.m.push_back(m);
    }

    void readLine() {
        family(KV_LINE_ENTITY);
        const uint32_t n = in_.count(coordinateSize());
        // An empty line adds no part, which keeps parts and subparts free of zero-length entries.
        if (n == 0) {
            return;
        }
        shape_.parts.push_back(static_cast<int32_t>(shape_.subparts.size()));
        shape_.subparts.push_back(static_cast<int32_t>(shape_.points.size()));
        addPoints(n);
    }

    void readPolygon() {
        family(KV_AREA_ENTITY);
        // Each ring takes at least its own 4-byte count, which bounds the ring count.
        const uint32_t rings = in_.count(4);
        bool partStarted = false;
        for (uint32_t r = 0; r < rings; ++r) {
            const uint32_t n = in_.count(coordinateSize());
            if (n == 0) {
                continue;
            }
            // The first non-empty ring opens the part, and every later ring joins it as another
            // subpart; a polygon with only empty rings adds nothing.
            if (!partStarted) {
                shape_.parts.push_back(static_cast<int32_t>(shape_.subparts.size()));
                partStarted = true;
            }
            shape_.subparts.push_back(static_cast<int32_t>(shape_.points.size()));
            addPoints(n);
        }
    }

    void body(const Header& h, int depth) {
        switch (h.type) {
            case kPoint:
                readPoint();
                break;
            case kLine:
                readLine();
                break;
            case kPolygon:
                readPolygon();
                break;
            case kMultiPoint:
            case kMultiLine:
            case kMultiPolygon:
            case kCollection: {
                if (depth >= kMaxCollectionDepth) {
                    throw Unsupported{};
                }
                shape_.multipart = true;
                // Each child takes at least 5 bytes (byte order and type word), which bounds the
                // child count.
                const uint32_t n = in_.count(5);
                for (uint32_t i = 0; i < n; ++i) {
                    const Header child = header(false);
                    // A multi type (4, 5 or 6) may hold only its single type (1, 2 or 3); a
                    // collection may hold any of them.
                    if (h.type != kCollection && child.type != h.type - 3) {
                        throw Malformed{};
                    }
                    body(child, depth + 1);
                }
                break;
            }
            default:
                throw Unsupported{};
        }
    }

    Reader& in_;
    KV_Shape& shape_;
};

// Writes little-endian only, which matches the order byte 1 that ShapeWriter::header emits.
class Writer {
  public:
    void byte(uint8_t b) { out_ += static_cast<char>(b); }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f64(double d) {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

class ShapeWriter {
  public:
    ShapeWriter(const KV_Shape& shape, bool withZM)
        : s_(shape), z_(withZM && shape.hasZ), m_(withZM && shape.hasM) {}

    std::string write(int32_t srid) {
        const size_t nParts = s_.parts.size();
        const uint32_t single = s_.kind == KV_POINT_ENTITY  ? kPoint
                                : s_.kind == KV_LINE_ENTITY ? kLine
                                                            : kPolygon;
        // A single part not marked multipart is written as the plain type; anything else becomes
        // the multi type, whose children carry no SRID.
        if (!s_.multipart && nParts == 1) {
            header(single, srid);
            part(0);
        } else {
            header(single + 3, srid);
            w_.u32(static_cast<uint32_t>(nParts));
            for (size_t p = 0; p < nParts; ++p) {
                header(single, 0);
                part(p);
            }
        }
        return w_.take();
    }

  private:
    void header(uint32_t type, int32_t srid) {
        w_.byte(1);
        // An SRID of 0 means none, so neither the flag nor the SRID word is written.
        w_.u32(type | (z_ ? kZFlag : 0) | (m_ ? kMFlag : 0) | (srid ? kSridFlag : 0));
        if (srid)
            w_.u32(static_cast<uint32_t>(srid));
    }
    size_t subpartEnd(size_t i) const {
        // A subpart ends where the next one starts, and the last one ends at the end of points;
        // with subparts {0, 4} and 9 points, subpart 1 spans points 4 to 9.
        return i + 1 < s_.subparts.size() ? s_.subparts[i + 1] : s_.points.size();
    }
    size_t partEnd(size_t p) const {
        return p + 1 < s_.parts.size() ? s_.parts[p + 1] : s_.subparts.size();
    }
    void coordinates(size_t from, size_t to, bool counted) {
        if (counted)
            w_.u32(static_cast<uint32_t>(to - from));
        for (size_t i = from; i < to; ++i) {
            w_.f64(s_.points[i].x);
            w_.f64(s_.points[i].y);
            if (z_)
                w_.f64(s_.z[i]);
            if (m_)
                w_.f64(s_.m[i]);
        }
    }
    void part(size_t p) {
        const size_t first = s_.parts[p], last = partEnd(p);
        // Only polygons carry a ring count, and in WKB a point has no coordinate count while line
        // and ring coordinates do.
        if (s_.kind == KV_AREA_ENTITY) {
            w_.u32(static_cast<uint32_t>(last - first));
        }
        for (size_t sp = first; sp < last; ++sp) {
            coordinates(s_.subparts[sp], subpartEnd(sp), s_.kind != KV_POINT_ENTITY);
        }
    }

    const KV_Shape& s_;
    bool z_, m_;
    Writer w_;
};

}  // namespace

int32_t readEwkb(std::string_view bytes, KV_Shape& shape) {
    // The shape is cleared on entry and on every failure, so it never keeps coordinates from an
    // earlier read.
    shape.clear();
    Reader in(bytes);
    try {
        ShapeReader(in, shape).readTop();
        // Bytes left over after a complete geometry make the input Malformed.
        if (!in.atEnd()) {
            throw Malformed{};
        }
    } catch (const Malformed&) {
        shape.clear();
        return KV_INVALID_SHAPE;
    } catch (const Unsupported&) {
        shape.clear();
        return KV_SUCCESS;
    }
    // A geometry made only of empty parts leaves no points and is cleared like an empty one.
    if (shape.points.empty()) {
        shape.clear();
    }
    return KV_SUCCESS;
}

std::string writeEwkb(const KV_Shape& shape, int32_t srid, bool withZM) {
    return ShapeWriter(shape, withZM).write(srid);
}

}  // namespace kova
