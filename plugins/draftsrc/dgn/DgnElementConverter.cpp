/*
 * Builds one entity record for each supported element, allocated from the arena and converted from
 * stored units to master units through the design's origin and scale. Convert dispatches on the
 * element type. Line, LineString, Text and Multiline each build either a flat or a 3D record,
 * picked by the design's threeDimensional flag. Ellipses and arcs share Conic, with the arc first
 * decoding its sweep. Every conversion also writes the element's reference point through its out
 * parameter. CellHeader and Vertices are called directly by the caller rather than through
 * Convert.
 */
#include "plugins/draftsrc/dgn/DgnElementConverter.h"

#include <algorithm>
#include <string>

#include "plugins/draftsrc/dgn/DgnNumbers.h"

namespace draftsrc {

namespace {

// Stored text heights scale to master units by this factor after the design's scale.
constexpr double kTextHeightFactor = 0.006;

// The arena owns the record; only its kind is set here, every other field is left to the caller.
template <class T>
T* NewRecord(DrawingArena& arena, int32_t kind) {
    T* record = arena.New<T>();
    record->kind = kind;
    return record;
}

// Four consecutive Int32 values, each read high word first, make up the quaternion.
DgnQuaternion QuaternionAt(const DgnElement& element, std::size_t offset) {
    return MakeDgnQuaternion(element.Int32(offset), element.Int32(offset + 4),
                             element.Int32(offset + 8), element.Int32(offset + 12));
}

// How many fixed-size items of stride bytes from offset fit in the element.
std::size_t ItemsThatFit(const DgnElement& element, std::size_t offset, std::size_t stride,
                         std::size_t itemBytes) {
    // Only the last item needs itemBytes, not a full stride. Example: size 54, offset 38, stride
    // 8, itemBytes 8 gives (54 - 38 - 8) / 8 + 1 = 2. An element shorter than offset + itemBytes
    // gives 0.
    if (element.Size() < offset + itemBytes) {
        return 0;
    }
    return (element.Size() - offset - itemBytes) / stride + 1;
}

// Line strings and every other type fall to the plain subtype.
int16_t LineStringSubtype(int type) {
    switch (type) {
        case kDgnShape:
            return kCadLineStringShape;
        case kDgnCurve:
            return kCadLineStringCurve;
        default:
            return kCadLineString;
    }
}

}  // namespace

// A flat design stores only x and y, so the third value is not read and z is 0.
CadPoint3 DgnElementConverter::Point3(const DgnElement& element, std::size_t offset) const {
    return {design_.X(element.Int32(offset)), design_.Y(element.Int32(offset + 4)),
            design_.threeDimensional ? design_.Z(element.Int32(offset + 8)) : 0};
}

// Same as Point3, but with 8-byte reals spaced 8 bytes apart.
CadPoint3 DgnElementConverter::RealPoint3(const DgnElement& element, std::size_t offset) const {
    return {design_.X(element.Real(offset)), design_.Y(element.Real(offset + 8)),
            design_.threeDimensional ? design_.Z(element.Real(offset + 16)) : 0};
}

// For any type not listed, null is returned and reference is left as it was.
CadGraphic* DgnElementConverter::Convert(const DgnElement& element, CadPoint3& reference) {
    switch (element.Type()) {
        case kDgnLine:
            return Line(element, reference);
        case kDgnLineString:
        case kDgnShape:
        case kDgnCurve:
            return LineString(element, reference);
        case kDgnEllipse:
            return Ellipse(element, reference);
        case kDgnArc:
            return Arc(element, reference);
        case kDgnText:
            return Text(element, reference);
        case kDgnMultiline:
            return Multiline(element, reference);
        default:
            return nullptr;
    }
}

CadGraphic* DgnElementConverter::Line(const DgnElement& element, CadPoint3& reference) {
    const bool threeD = design_.threeDimensional;
    const std::size_t pointBytes = threeD ? 12 : 8;
    const std::size_t endOffset = 36 + pointBytes;
    // The raw stored integers are compared, not the converted doubles. In 2D, x and y at 36 and 40
    // are checked against 44 and 48. In 3D, three values each side are checked and the end starts
    // at 48.
    bool same = true;
    for (std::size_t i = 0; i < pointBytes; i += 4) {
        same = same && element.Int32(36 + i) == element.Int32(endOffset + i);
    }
    const CadPoint3 start = Point3(element, 36);
    const CadPoint3 end = Point3(element, endOffset);
    // The reference is the start even when the two ends coincide.
    reference = start;
    if (same) {
        auto* point = NewRecord<CadPointRecord>(arena_, kCadPoint);
        point->position = {start.x, start.y};
        point->elevation = start.z;
        return point;
    }
    if (threeD) {
        auto* line = NewRecord<Cad3DLine>(arena_, kCad3DLine);
        line->start = start;
        line->end = end;
        return line;
    }
    auto* line = NewRecord<CadFlatLine>(arena_, kCadFlatLine);
    line->start = {start.x, start.y};
    line->end = {end.x, end.y};
    return line;
}

std::vector<CadPoint3> DgnElementConverter::Vertices(const DgnElement& element) const {
    const std::size_t stride = design_.threeDimensional ? 12 : 8;
    // The stored count word is trusted only as far as the element holds. Example: count 10 in a 2D
    // element of 70 bytes gives (70 - 38 - 8) / 8 + 1 = 4 vertices.
    const std::size_t count =
        std::min<std::size_t>(element.Word(36), ItemsThatFit(element, 38, stride, stride));
    std::vector<CadPoint3> vertices(count);
    for (std::size_t i = 0; i < count; ++i) {
        vertices[i] = Point3(element, 38 + i * stride);
    }
    return vertices;
}

CadGraphic* DgnElementConverter::LineString(const DgnElement& element, CadPoint3& reference) {
    const std::vector<CadPoint3> stored = Vertices(element);
    const int16_t subtype = LineStringSubtype(element.Type());
    // A curve's first two and last two points only steer its ends.
    std::size_t first = 0;
    std::size_t count = stored.size();
    // For a curve, two points are dropped at each end. Six stored points keep the two at indices 2
    // and 3, and four or fewer keep none.
    if (subtype == kCadLineStringCurve) {
        first = 2;
        count = count > 4 ? count - 4 : 0;
    }
    // With no vertices kept, the reference is the zero point.
    reference = count > 0 ? stored[first] : CadPoint3{};
    if (design_.threeDimensional) {
        auto* string = NewRecord<Cad3DLineString>(arena_, kCad3DLineString);
        string->vertices = arena_.NewArray<CadPoint3>(count);
        std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(first), count, string->vertices);
        string->vertexCount = static_cast<int32_t>(count);
        string->closed = subtype == kCadLineStringShape;
        string->subtype = subtype;
        // Only the 3D record carries an elevation, taken from the first kept vertex.
        string->elevation = reference.z;
        return string;
    }
    auto* string = NewRecord<CadFlatLineString>(arena_, kCadFlatLineString);
    string->vertices = arena_.NewArray<CadPoint2>(count);
    for (std::size_t i = 0; i < count; ++i) {
        string->vertices[i] = {stored[first + i].x, stored[first + i].y};
    }
    string->vertexCount = static_cast<int32_t>(count);
    string->closed = subtype == kCadLineStringShape;
    string->subtype = subtype;
    return string;
}

CadGraphic* DgnElementConverter::Ellipse(const DgnElement& element, CadPoint3& reference) {
    return Conic(element, 36, nullptr, reference);
}

// An arc carries its start and sweep in front of what an ellipse has.
CadGraphic* DgnElementConverter::Arc(const DgnElement& element, CadPoint3& reference) {
    // The start angle and sweep are Int32 values at 36 and 40, and end is start plus sweep. The
    // ellipse layout follows at 44 instead of 36.
    const double start = DgnAngle(element.Int32(36));
    const ConicSweep sweep{start, start + DgnSweep(element.Int32(40))};
    return Conic(element, 44, &sweep, reference);
}

// Equal axes make a circle (or a circular arc), others an ellipse (or an
// elliptical arc). From `at` on: the two axes, then the rotation and centre
// of a 2D design or the orientation and centre of a 3D one.
CadGraphic* DgnElementConverter::Conic(const DgnElement& element, std::size_t at,
                                       const ConicSweep* sweep, CadPoint3& reference) {
    const double primary = element.Real(at);
    const double secondary = element.Real(at + 8);
    const auto circle = [&](auto* record) {
        record->radius = design_.Length(primary);
        // The sweep is written only into record types that have a startAngle member. This lambda
        // is used for the full circles, with no sweep, and for the circular arcs, with one.
        if constexpr (requires { record->startAngle; }) {
            record->startAngle = sweep->start;
            record->endAngle = sweep->end;
        }
        return record;
    };
    const auto ellipse = [&](auto* record) {
        record->majorRadius = design_.Length(primary);
        record->minorRadius = design_.Length(secondary);
        if (sweep != nullptr) {
            record->startParameter = sweep->start;
            record->endParameter = sweep->end;
        }
        return record;
    };
    // The two stored reals must be exactly equal. 5.0 and 5.0 gives a circle; any difference gives
    // an ellipse.
    const bool circular = primary == secondary;
    // In 2D, a rotation Int32 sits at at+16 and the centre reals at at+20. Only x and y of that
    // centre are read.
    if (!design_.threeDimensional) {
        const double rotation = DgnAngle(element.Int32(at + 16));
        const CadPoint3 centre = RealPoint3(element, at + 20);
        reference = centre;
        if (circular && sweep == nullptr) {
            auto* record = circle(NewRecord<CadFlatCircle>(arena_, kCadFlatCircle));
            record->centre = {centre.x, centre.y};
            return record;
        }
        // A circular arc keeps the rotation. A full circle has none to keep.
        if (circular) {
            auto* record = circle(NewRecord<CadFlatArc>(arena_, kCadFlatArc));
            record->centre = {centre.x, centre.y};
            record->rotation = rotation;
            return record;
        }
        auto* record = ellipse(NewRecord<CadFlatEllipse>(
            arena_, sweep != nullptr ? kCadFlatEllipticalArc : kCadFlatFullEllipse));
        record->centre = {centre.x, centre.y};
        record->rotation = rotation;
        return record;
    }
    // In 3D, the 16 bytes at at+16 hold a quaternion instead of a rotation, so the centre moves to
    // at+32.
    const CadAxes axes = DgnQuaternionAxes(QuaternionAt(element, at + 16));
    const CadPoint3 world = RealPoint3(element, at + 32);
    reference = world;
    const auto place = [&](auto* record) -> CadGraphic* {
        record->axes = axes;
        // The centre is re-expressed in the frame of the element's own axes, while elevation keeps
        // the world z.
        record->centre = ToAxes(world, MatrixFromAxes(axes.x, axes.y));
        record->elevation = world.z;
        return record;
    };
    if (circular && sweep == nullptr) {
        return place(circle(NewRecord<Cad3DCircle>(arena_, kCad3DCircle)));
    }
    if (circular) {
        return place(circle(NewRecord<Cad3DArc>(arena_, kCad3DArc)));
    }
    return place(ellipse(NewRecord<Cad3DEllipse>(
        arena_, sweep != nullptr ? kCad3DEllipticalArc : kCad3DFullEllipse)));
}

CadGraphic* DgnElementConverter::Text(const DgnElement& element, CadPoint3& reference) {
    const bool threeD = design_.threeDimensional;
    auto* text = NewRecord<CadTextRecord>(arena_, kCadText);
    text->textStyle = element.Byte(36);
    // Example: with a scale of 1000, a stored height of 50000 gives 50 master units, times 0.006
    // gives 0.3.
    text->height = design_.Length(element.Int32(42)) * kTextHeightFactor;
    text->rotation =
        threeD ? DgnQuaternionRotation(QuaternionAt(element, 46)) : DgnAngle(element.Int32(46));
    // A 3D text holds a 16-byte quaternion at 46 instead of a 4-byte angle. That shifts the origin
    // from 50 to 62 and the count from 58 to 74.
    const std::size_t originOffset = threeD ? 62 : 50;
    const std::size_t countOffset = threeD ? 74 : 58;
    const CadPoint3 origin = Point3(element, originOffset);
    text->insertion = {origin.x, origin.y};
    text->alignment = text->insertion;
    text->elevation = origin.z;
    // The length byte is followed by one more byte before the characters begin. The run is clipped
    // to the element, decoded from the design's code page and copied into the arena.
    text->text = arena_.CopyString(
        design_.Utf8(element.Characters(countOffset + 2, element.Byte(countOffset))));
    // Justification is fixed, and the alignment point repeats the insertion point.
    text->horizontalJustification = 0;
    text->verticalJustification = 1;
    reference = origin;
    return text;
}

CadGraphic* DgnElementConverter::Multiline(const DgnElement& element, CadPoint3& reference) {
    const bool threeD = design_.threeDimensional;
    // Vertices start at 132 with a stride of 16 bytes. Only the last one must hold its 8 or 12
    // bytes of coordinates, not the full 16.
    const std::size_t count =
        std::min<std::size_t>(element.Byte(56), ItemsThatFit(element, 132, 16, threeD ? 12 : 8));
    const auto vertex = [&](std::size_t i) {
        const std::size_t at = 132 + 16 * i;
        // Multiline coordinates are plain little-endian integers, unlike the high-word-first ones
        // elsewhere. z is read even for flat designs.
        return CadPoint3{design_.X(element.PlainInt32(at)), design_.Y(element.PlainInt32(at + 4)),
                         design_.Z(element.PlainInt32(at + 8))};
    };
    // The first vertex's z, for flat designs as well.
    const double elevation = design_.Z(element.PlainInt32(140));
    reference = count > 0 ? vertex(0) : CadPoint3{};
    if (threeD) {
        auto* line = NewRecord<Cad3DMultiline>(arena_, kCad3DMultiline);
        line->vertices = arena_.NewArray<CadPoint3>(count);
        for (std::size_t i = 0; i < count; ++i) {
            line->vertices[i] = vertex(i);
        }
        line->vertexCount = static_cast<int32_t>(count);
        line->elevation = elevation;
        return line;
    }
    auto* line = NewRecord<CadFlatMultiline>(arena_, kCadFlatMultiline);
    line->vertices = arena_.NewArray<CadPoint2>(count);
    for (std::size_t i = 0; i < count; ++i) {
        const CadPoint3 p = vertex(i);
        line->vertices[i] = {p.x, p.y};
    }
    line->vertexCount = static_cast<int32_t>(count);
    line->elevation = elevation;
    return line;
}

CadCell* DgnElementConverter::CellHeader(const DgnElement& element, CadPoint3& reference) {
    auto* cell = NewRecord<CadCell>(arena_, kCadCell);
    // The origin sits at 84 in 2D and at 112 in 3D.
    const CadPoint3 origin = Point3(element, design_.threeDimensional ? 112 : 84);
    cell->origin = origin;
    cell->elevation = origin.z;
    std::string name;
    // The name comes from the two Radix-50 words at 38 and 40.
    AppendRadix50(element.Word(38), name);
    AppendRadix50(element.Word(40), name);
    // An all-blank name makes find_last_not_of return npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    std::copy(name.begin(), name.end(), cell->name);
    reference = origin;
    return cell;
}

}  // namespace draftsrc
