/*
 * Turns one DXF entity, named by its type string, into a record of the drawing model that is
 * allocated in the read state's arena. Parse looks up the name and clears the per-entity group
 * store. ReadGroups then pulls groups from the shared group reader until the next code 0. It
 * routes each group to the LWPOLYLINE or MLINE vertex reader, to the common header, or to the
 * generic store, whose given bitmask records which groups appeared. Build picks a record type from
 * the name and from whether the drawing is flat, and fills it from the stored groups with defaults
 * where a group was absent. The read state also supplies the layer, linetype, style and block
 * tables, text copies, and the shared vertex room.
 */
#include "plugins/draftsrc/dxf/DxfEntityParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace draftsrc {

namespace {

using Name = DxfEntityParser::Name;

// Groups 50 and 51 hold degrees; multiplying by this gives radians, so 90 becomes about 1.5708.
constexpr double kRadiansPerDegree = 0.01745329251993791;
// Used as the default end angle of arcs and the default end parameter of ellipses when their end
// group is absent.
constexpr double kFullTurn = 6.283185307179586;
// Parameter spans above 0.999 of a turn make an elliptical arc a full ellipse.
constexpr double kFullEllipseSpan = 6.276902121872407;

// Bits of Groups::given.
enum GivenBit {
    kGivenX = 0,      // + 0..3 for 10..13
    kGivenY = 4,      // + 0..3 for 20..23
    kGivenZ = 8,      // + 0..3 for 30..33
    kGivenReal = 12,  // + 0..5 for 40..45
    kGiven50 = 18,
    kGiven51 = 19,
    kGiven66 = 20,
    // Bits 21 to 26 cover groups 70 to 75, so kGivenInt70 + 1 means group 71; every bit stays
    // below 30, well inside the 64-bit mask.
    kGivenInt70 = 21,  // + 0..5 for 70..75
    kGivenText1 = 27,
    kGivenText2 = 28,
    kGivenText7 = 29,
};

// Matches the type name exactly, case included; any other spelling yields kUnknown, on which Parse
// returns null before reading anything.
Name NameOf(std::string_view text) {
    static constexpr std::pair<std::string_view, Name> kNames[] = {
        {"POINT", Name::kPoint},     {"LINE", Name::kLine},     {"ARC", Name::kArc},
        {"ELLIPSE", Name::kEllipse}, {"CIRCLE", Name::kCircle}, {"TRACE", Name::kTrace},
        {"SOLID", Name::kSolid},     {"BLOCK", Name::kBlock},   {"ENDBLK", Name::kEndBlock},
        {"INSERT", Name::kInsert},   {"ATTRIB", Name::kAttrib}, {"POLYLINE", Name::kPolyline},
        {"VERTEX", Name::kVertex},   {"SEQEND", Name::kSeqEnd}, {"LWPOLYLINE", Name::kLwPolyline},
        {"3DFACE", Name::k3DFace},   {"TEXT", Name::kText},     {"SHAPE", Name::kShape},
        {"MLINE", Name::kMLine},     {"MTEXT", Name::kMText},
    };
    for (const auto& [spelling, name] : kNames) {
        if (spelling == text) {
            return name;
        }
    }
    return Name::kUnknown;
}

// BLOCK, ENDBLK, VERTEX and SEQEND get no common header, so their handle, layer or colour groups
// go to the generic store or are skipped.
bool HasHeader(Name name) {
    return name != Name::kBlock && name != Name::kEndBlock && name != Name::kVertex &&
           name != Name::kSeqEnd;
}

// Hexadecimal handle text: blanks and control characters are dropped and at
// most 16 digits are kept.
uint64_t ParseHandle(std::string_view text) {
    uint64_t value = 0;
    int digits = 0;
    for (const char c : text) {
        // The signed char cast makes bytes from 0x80 up negative, so they are dropped together
        // with blanks and control characters.
        if (static_cast<signed char>(c) < '!') {
            continue;
        }
        // Extra digits are ignored rather than shifted in, so the value never loses its leading
        // digits to overflow.
        if (digits == 16) {
            break;
        }
        // Any other printable character counts as digit 0; for example "1G" gives 0x10.
        int nibble = 0;
        if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            nibble = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            nibble = c - 'a' + 10;
        }
        value = value << 4 | static_cast<uint64_t>(nibble);
        ++digits;
    }
    return value;
}

// The world angle of the in-plane direction at angle r.
double WorldAngle(double rotation, const CadMatrix3& axes) {
    // Maps the in-plane unit direction through the axes rather than the angle itself, so a tilted
    // plane's angle is measured from the projected direction; atan2 returns it in -π..π.
    const CadPoint3 direction = ToWorld({std::cos(rotation), std::sin(rotation), 0}, axes);
    return std::atan2(direction.y, direction.x);
}

}  // namespace

// The base-class assignment copies only the CadGraphic part of the header; kind is written
// afterwards so it wins over anything that copy sets.
template <class T>
T* DxfEntityParser::NewRecord(int32_t kind, const CadGraphic& header) {
    T* record = state_.drawing.arena.New<T>();
    static_cast<CadGraphic&>(*record) = header;
    record->kind = kind;
    return record;
}

// Used for the headerless kinds: only kind is set, and every other field stays as the arena's New
// leaves it.
template <class T>
T* DxfEntityParser::NewBareRecord(int32_t kind) {
    T* record = state_.drawing.arena.New<T>();
    record->kind = kind;
    return record;
}

CadEntity* DxfEntityParser::Parse(std::string_view text) {
    const Name name = NameOf(text);
    if (name == Name::kUnknown) {
        return nullptr;
    }
    // Clearing the store keeps groups of the previous entity from leaking in; the normal defaults
    // to (0,0,1) for entities without 210/220/230, and the stale text members are guarded by their
    // given bits instead.
    groups_ = Groups{};
    groups_.normal = {0, 0, 1};
    CadGraphic header;
    VertexList vertices;
    // Only headed kinds get a header to fill; for the others, common codes reach the generic
    // reader.
    ReadGroups(name, HasHeader(name) ? &header : nullptr, vertices);
    return Build(name, header, vertices);
}

// Reads until code 0; that code is consumed but its value, the next entity's name, is left unread.
// The LWPOLYLINE and MLINE readers are tried first so that their 10/20/30 groups land in vertex
// lists instead of the generic store.
void DxfEntityParser::ReadGroups(Name name, CadGraphic* header, VertexList& vertices) {
    DxfGroupReader& reader = state_.groups;
    for (int16_t code = reader.ReadCode(); code != 0; code = reader.ReadCode()) {
        if (name == Name::kLwPolyline && ReadLwPolylineGroup(code, vertices)) {
            continue;
        }
        // MLINE is a headed kind, so header is never null here.
        if (name == Name::kMLine && ReadMLineGroup(code, *header, vertices)) {
            continue;
        }
        if (header != nullptr) {
            if (ReadCommonGroup(code, *header)) {
                continue;
            }
            // Group 30 is the elevation of every headed kind but LWPOLYLINE.
            if (code == 30 && name != Name::kLwPolyline) {
                // Elevation is stored in both the header and z[0], with z[0]'s given bit set, so
                // builders that read g.z[0] see it too. A flat MLINE returns its 30 here; a 3D one
                // handles it itself.
                groups_.z[0] = header->elevation = reader.ReadReal();
                groups_.given |= uint64_t{1} << kGivenZ;
                continue;
            }
        }
        // Clearing the bits of 11/21/31 makes BuildMText fall back to the angle; a direction given
        // after the 50 sets its bits again and still wins.
        if (name == Name::kMText && code == 50) {  // a rotation overrides any direction before it
            groups_.given &= ~(uint64_t{1} << (kGivenX + 1) | uint64_t{1} << (kGivenY + 1) |
                               uint64_t{1} << (kGivenZ + 1));
        }
        if (!ReadKnownGroup(code)) {
            reader.SkipValue();
        }
    }
}

bool DxfEntityParser::ReadCommonGroup(int16_t code, CadGraphic& header) {
    DxfGroupReader& reader = state_.groups;
    switch (code) {
        case 5:
            header.handle = ParseHandle(reader.ReadString());
            return true;
        case 6:
            // Layer and linetype names become indices into the state's tables, narrowed to int16.
            header.linetype = static_cast<int16_t>(state_.LinetypeIndex(reader.ReadString()));
            return true;
        case 8:
            header.layer = static_cast<int16_t>(state_.LayerIndex(reader.ReadString()));
            return true;
        case 38:
            header.elevation = reader.ReadReal();
            return true;
        case 39:
            header.thickness = reader.ReadReal();
            return true;
        case 62: {
            const int16_t colour = reader.ReadInt16();
            // 0 maps to by-block and 256 to by-layer; any other value is kept, so 7 stays 7.
            header.colour = colour == 0     ? kCadColourByBlock
                            : colour == 256 ? kCadColourByLayer
                                            : colour;
            return true;
        }
        default:
            break;
    }
    // Codes outside 1000..1071 return false before reading, so the caller can still route them;
    // extended data in that range is consumed here and never reaches the generic store.
    if (code < 1000 || code > 1071) {
        return false;
    }
    if (code == 1003) {  // extended data naming a layer makes that layer known
        state_.LayerIndex(reader.ReadString());
    } else {
        reader.SkipValue();
    }
    return true;
}

// A count read from the file never asks for more vertices than the rest of
// the file could hold, nor for more than the file's vertex room has left.
int32_t DxfEntityParser::BoundedCount(int64_t count) {
    // A zero or negative count gives an empty list and charges nothing.
    if (count <= 0) {
        return 0;
    }
    // Each vertex is taken to need at least 8 bytes of remaining file. For example, a count of
    // 1000000 with 800 bytes left and a room of 5000 gives min(101, 5000) = 101.
    const uint64_t room = std::min(state_.groups.RemainingBytes() / 8 + 1, state_.vertexRoom);
    const uint64_t bounded =
        std::min<uint64_t>({static_cast<uint64_t>(count), room,
                            static_cast<uint64_t>(std::numeric_limits<int32_t>::max())});
    // The granted count is charged to the room shared by the whole file, so later lists may be
    // granted fewer vertices.
    state_.vertexRoom -= bounded;
    return static_cast<int32_t>(bounded);
}

bool DxfEntityParser::ReadLwPolylineGroup(int16_t code, VertexList& list) {
    DxfGroupReader& reader = state_.groups;
    switch (code) {
        case 90: {
            const int32_t count = reader.ReadInt32();
            // Only the first 90 sizes the array; later 90s are read and ignored, so the array is
            // never reallocated.
            if (!list.countSeen) {
                list.countSeen = true;
                list.count = BoundedCount(count);
                list.bulged = state_.drawing.arena.NewArray<CadBulgeVertex>(list.count);
            }
            return true;
        }
        case 10: {
            const double x = reader.ReadReal();
            if (!list.countSeen) {
                return true;  // vertices before their count are dropped
            }
            // lastX remembers where this x went, so a following 42 attaches its bulge to that same
            // vertex.
            list.lastX = list.nextX;
            // Coordinates beyond the count are read and dropped, but the counter still advances.
            if (list.nextX < list.count) {
                list.bulged[list.nextX].x = x;
            }
            // The counters are capped at 2^40, so no number of groups can overflow them.
            list.nextX = std::min<int64_t>(list.nextX + 1, int64_t{1} << 40);
            return true;
        }
        case 20: {
            const double y = reader.ReadReal();
            if (!list.countSeen) {
                return true;
            }
            if (list.nextY < list.count) {
                list.bulged[list.nextY].y = y;
            }
            list.nextY = std::min<int64_t>(list.nextY + 1, int64_t{1} << 40);
            return true;
        }
        case 42: {
            const double bulge = reader.ReadReal();
            // A bulge before any x (lastX is -1) or past the count is dropped.
            if (list.lastX >= 0 && list.lastX < list.count) {
                list.bulged[list.lastX].bulge = bulge;
            }
            return true;
        }
        case 40:
        case 43: {
            const double width = reader.ReadReal();
            // The first 40 or 43 seen becomes the width; later ones are read and ignored.
            if (!list.widthSeen) {
                list.widthSeen = true;
                list.width = width;
            }
            return true;
        }
        default:
            // Other codes, 70 and 210..230 among them, fall through to the common and generic
            // readers.
            return false;
    }
}

// Vertex 0 comes from 10/20/30, vertices 1 to n from 11/21/31 in turn.
bool DxfEntityParser::ReadMLineGroup(int16_t code, CadGraphic& header, VertexList& list) {
    DxfGroupReader& reader = state_.groups;
    const bool flat = state_.flat;
    // Writes one axis of one vertex. Indices at or past the count are dropped, which covers every
    // coordinate before the 72, since count is still 0.
    auto store = [&](int64_t index, int axis, double value) {
        if (index >= list.count) {
            return;
        }
        if (flat) {
            (axis == 0 ? list.flat[index].x : list.flat[index].y) = value;
        } else {
            CadPoint3& p = list.spatial[index];
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
        }
    };
    // Vertices before their count are dropped without using up a place.
    auto advance = [&](int64_t& counter) {
        if (list.countSeen) {
            counter = std::min<int64_t>(counter + 1, int64_t{1} << 40);
        }
    };
    switch (code) {
        case 72: {
            const int16_t count = reader.ReadInt16();
            if (!list.countSeen) {
                list.countSeen = true;
                // One place is added for vertex 0. For example, 72 = 3 gives 4 places: index 0
                // from 10/20/30, and 1 to 3 from 11/21/31. A count of -1 gives 0.
                list.count = BoundedCount(int64_t{count} + 1);
                if (flat) {
                    list.flat = state_.drawing.arena.NewArray<CadPoint2>(list.count);
                } else {
                    list.spatial = state_.drawing.arena.NewArray<CadPoint3>(list.count);
                }
            }
            return true;
        }
        case 10:
            // Returning true keeps 10 and 20 out of the generic store, so g.x[0] and g.y[0] stay
            // zero for MLINE.
            store(0, 0, reader.ReadReal());
            return true;
        case 20:
            store(0, 1, reader.ReadReal());
            return true;
        case 30:
            // On false, ReadGroups stores the 30 as the header elevation.
            if (flat) {
                return false;  // the elevation, as for every headed kind
            }
            // In 3D, group 30 is both the elevation and vertex 0's z, and g.z[0] is left unset.
            header.elevation = reader.ReadReal();
            store(0, 2, header.elevation);
            return true;
        case 11:
            // The n-th 11, counted from 0, fills index n + 1.
            store(list.nextX + 1, 0, reader.ReadReal());
            advance(list.nextX);
            return true;
        case 21:
            store(list.nextY + 1, 1, reader.ReadReal());
            advance(list.nextY);
            return true;
        case 31:
            // A flat MLINE's 31 falls through to the generic store as z[1].
            if (flat) {
                return false;
            }
            store(list.nextZ + 1, 2, reader.ReadReal());
            advance(list.nextZ);
            return true;
        default:
            return false;
    }
}

// Stores a value in its slot and sets its given bit; a repeated group overwrites, so the last one
// wins. The normal sets no bit because Parse already gave it a default. Unknown codes return false
// unread, so ReadGroups skips their value.
bool DxfEntityParser::ReadKnownGroup(int16_t code) {
    DxfGroupReader& reader = state_.groups;
    int bit;
    if (code >= 10 && code <= 13) {
        groups_.x[code - 10] = reader.ReadReal();
        bit = kGivenX + code - 10;
    } else if (code >= 20 && code <= 23) {
        groups_.y[code - 20] = reader.ReadReal();
        bit = kGivenY + code - 20;
    } else if (code >= 30 && code <= 33) {
        groups_.z[code - 30] = reader.ReadReal();
        bit = kGivenZ + code - 30;
    } else if (code >= 40 && code <= 45) {
        groups_.real[code - 40] = reader.ReadReal();
        bit = kGivenReal + code - 40;
    } else if (code >= 70 && code <= 75) {
        // Groups 70 to 75 are read as 16-bit integers in every encoding.
        groups_.int70[code - 70] = reader.ReadInt16();
        bit = kGivenInt70 + code - 70;
    } else {
        switch (code) {
            case 1:
                text1_ = reader.ReadString();
                bit = kGivenText1;
                break;
            case 2:
                text2_ = reader.ReadString();
                bit = kGivenText2;
                break;
            case 7:
                text7_ = reader.ReadString();
                bit = kGivenText7;
                break;
            case 50:
                groups_.angle50 = reader.ReadReal();
                bit = kGiven50;
                break;
            case 51:
                groups_.angle51 = reader.ReadReal();
                bit = kGiven51;
                break;
            case 66:
                groups_.int66 = reader.ReadInt16();
                bit = kGiven66;
                break;
            case 210:
                groups_.normal.x = reader.ReadReal();
                return true;
            case 220:
                groups_.normal.y = reader.ReadReal();
                return true;
            case 230:
                groups_.normal.z = reader.ReadReal();
                return true;
            default:
                return false;
        }
    }
    groups_.given |= uint64_t{1} << bit;
    return true;
}

// Any group not given is zero from the reset in Parse, except the normal, so absent coordinates,
// radii and angles build as 0 unless a builder supplies a default.
CadEntity* DxfEntityParser::Build(Name name, const CadGraphic& header, const VertexList& list) {
    const Groups& g = groups_;
    const bool flat = state_.flat;
    switch (name) {
        case Name::kPoint: {
            auto* point = NewRecord<CadPointRecord>(kCadPoint, header);
            // A POINT keeps only x and y, even in a 3D drawing.
            point->position = {g.x[0], g.y[0]};
            return point;
        }
        case Name::kLine:
            if (flat) {
                auto* line = NewRecord<CadFlatLine>(kCadFlatLine, header);
                line->start = {g.x[0], g.y[0]};
                line->end = {g.x[1], g.y[1]};
                return line;
            } else {
                auto* line = NewRecord<Cad3DLine>(kCad3DLine, header);
                line->start = {g.x[0], g.y[0], g.z[0]};
                line->end = {g.x[1], g.y[1], g.z[1]};
                return line;
            }
        case Name::kCircle:
            if (flat) {
                auto* circle = NewRecord<CadFlatCircle>(kCadFlatCircle, header);
                circle->centre = {g.x[0], g.y[0]};
                circle->radius = g.real[0];
                return circle;
            } else {
                auto* circle = NewRecord<Cad3DCircle>(kCad3DCircle, header);
                // The 3D kinds carry axes derived from the normal, with the centre left as read.
                circle->axes = ArbitraryAxes(g.normal);
                circle->centre = {g.x[0], g.y[0], g.z[0]};
                circle->radius = g.real[0];
                return circle;
            }
        case Name::kArc: {
            const double start = g.angle50 * kRadiansPerDegree;
            // start defaults to 0 through the reset; for example, an ARC with only 50 = 90 spans
            // π/2 to 2π.
            const double end = Has(kGiven51) ? g.angle51 * kRadiansPerDegree : kFullTurn;
            if (flat) {
                auto* arc = NewRecord<CadFlatArc>(kCadFlatArc, header);
                arc->centre = {g.x[0], g.y[0]};
                arc->radius = g.real[0];
                arc->startAngle = start;
                arc->endAngle = end;
                return arc;
            } else {
                auto* arc = NewRecord<Cad3DArc>(kCad3DArc, header);
                arc->axes = ArbitraryAxes(g.normal);
                arc->centre = {g.x[0], g.y[0], g.z[0]};
                arc->radius = g.real[0];
                arc->startAngle = start;
                arc->endAngle = end;
                return arc;
            }
        }
        case Name::kEllipse:
            return BuildEllipse(header);
        case Name::kTrace:
        case Name::kSolid:
        case Name::k3DFace:
            return BuildCorners(name, header);
        case Name::kShape: {
            auto* shape = NewRecord<CadShapeRecord>(kCadShape, header);
            shape->position = {g.x[0], g.y[0]};
            // In 3D, the position is mapped at the header elevation into world space and only its
            // x and y are kept.
            if (!flat) {
                const CadPoint3 world =
                    ToWorld({g.x[0], g.y[0], header.elevation}, AxesMatrix(g.normal));
                shape->position = {world.x, world.y};
            }
            // Passing "" when group 2 is absent keeps stale text from an earlier entity out.
            shape->name = state_.CopyText(Has(kGivenText2) ? text2_ : "");
            return shape;
        }
        case Name::kText:
            return BuildText(header);
        case Name::kAttrib:
            return BuildAttribute(header);
        case Name::kMText:
            return BuildMText(header);
        case Name::kInsert:
            return BuildInsert(header);
        case Name::kPolyline:
            if (flat) {
                auto* polyline = NewRecord<CadFlatPolyline>(kCadFlatPolyline, header);
                polyline->location = {g.x[0], g.y[0]};
                polyline->defaultWidth = g.real[0];
                polyline->flags = g.int70[0];
                // int70[5] is group 75.
                polyline->curveType = g.int70[5];
                return polyline;
            } else {
                auto* polyline = NewRecord<Cad3DPolyline>(kCad3DPolyline, header);
                polyline->axes = ArbitraryAxes(g.normal);
                polyline->location = {g.x[0], g.y[0], g.z[0]};
                polyline->defaultWidth = g.real[0];
                polyline->flags = g.int70[0];
                polyline->curveType = g.int70[5];
                return polyline;
            }
        case Name::kVertex:
            return BuildVertex();
        case Name::kSeqEnd:
            return NewBareRecord<CadEntity>(kCadEndSequence);
        case Name::kEndBlock:
            return NewBareRecord<CadEntity>(kCadEndBlock);
        case Name::kBlock:
            return BuildBlock();
        case Name::kLwPolyline:
            if (flat) {
                auto* polyline = NewRecord<CadFlatLwPolyline>(kCadFlatLwPolyline, header);
                // Without a 90, vertices is null and the count is 0.
                polyline->vertices = list.bulged;
                polyline->vertexCount = list.count;
                polyline->width = list.width;
                // Only bit 0 of group 70 is used as the closed flag.
                polyline->closed = g.int70[0] & 1;
                return polyline;
            } else {
                auto* polyline = NewRecord<Cad3DLwPolyline>(kCad3DLwPolyline, header);
                polyline->axes = ArbitraryAxes(g.normal);
                polyline->vertices = list.bulged;
                polyline->vertexCount = list.count;
                polyline->width = list.width;
                polyline->closed = g.int70[0] & 1;
                return polyline;
            }
        case Name::kMLine: {
            // Closed only when group 71 was given and equals 3.
            const int32_t closed = Has(kGivenInt70 + 1) && g.int70[1] == 3 ? 1 : 0;
            if (flat) {
                auto* multiline = NewRecord<CadFlatMultiline>(kCadFlatMultiline, header);
                multiline->vertices = list.flat;
                multiline->vertexCount = list.count;
                multiline->closed = closed;
                return multiline;
            } else {
                auto* multiline = NewRecord<Cad3DMultiline>(kCad3DMultiline, header);
                multiline->vertices = list.spatial;
                multiline->vertexCount = list.count;
                multiline->closed = closed;
                return multiline;
            }
        }
        // Parse never reaches Build with kUnknown, since it returns first.
        case Name::kUnknown:
            break;
    }
    return nullptr;
}

// Group 40 is the minor-to-major ratio, 41 the start parameter, 42 the end parameter, and 11/21/31
// the major-axis endpoint relative to the centre.
CadEntity* DxfEntityParser::BuildEllipse(const CadGraphic& header) {
    const Groups& g = groups_;
    const double ratio = g.real[0];
    const double start = g.real[1];
    const double end = Has(kGivenReal + 2) ? g.real[2] : kFullTurn;
    // For example, start 0 with no 42 spans 2π and builds a full ellipse, while 0 to π builds an
    // elliptical arc.
    const bool full = end - start > kFullEllipseSpan;
    if (state_.flat) {
        auto* ellipse =
            NewRecord<CadFlatEllipse>(full ? kCadFlatFullEllipse : kCadFlatEllipticalArc, header);
        double major = std::hypot(g.x[1], g.y[1]);
        // The negated test also catches NaN; a zero-length or NaN axis falls back to using the
        // ratio as the major radius.
        if (!(major > 0)) {
            major = ratio;
        }
        ellipse->centre = {g.x[0], g.y[0]};
        ellipse->majorRadius = major;
        ellipse->minorRadius = ratio * major;
        ellipse->rotation = std::atan2(g.y[1], g.x[1]);
        ellipse->startParameter = start;
        ellipse->endParameter = end;
        return ellipse;
    }
    auto* ellipse = NewRecord<Cad3DEllipse>(full ? kCad3DFullEllipse : kCad3DEllipticalArc, header);
    const CadPoint3 majorAxis{g.x[1], g.y[1], g.z[1]};
    double major = std::sqrt(Dot(majorAxis, majorAxis));
    if (!(major > 0)) {
        major = ratio;
    }
    // In 3D, the centre and the major axis are expressed in the axes from the normal; the first
    // two rows are kept as the ellipse plane, and the rotation is measured within it.
    const CadMatrix3 axes = AxesMatrix(g.normal);
    const CadPoint3 inPlane = ToAxes(majorAxis, axes);
    ellipse->axes = {axes.row[0], axes.row[1]};
    ellipse->centre = ToAxes({g.x[0], g.y[0], g.z[0]}, axes);
    ellipse->majorRadius = major;
    ellipse->minorRadius = ratio * major;
    ellipse->rotation = std::atan2(inPlane.y, inPlane.x);
    ellipse->startParameter = start;
    ellipse->endParameter = end;
    return ellipse;
}

// TRACE, SOLID and 3DFACE: a fourth-corner coordinate not given repeats the third's.
CadEntity* DxfEntityParser::BuildCorners(Name name, const CadGraphic& header) {
    const Groups& g = groups_;
    double x[4], y[4], z[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = g.x[i];
        y[i] = g.y[i];
        z[i] = g.z[i];
    }
    // For example, a TRACE given only corners 10, 11 and 12 gets a fourth corner equal to the
    // third, which makes it a triangle.
    if (!Has(kGivenX + 3))
        x[3] = x[2];
    if (!Has(kGivenY + 3))
        y[3] = y[2];
    if (!Has(kGivenZ + 3))
        z[3] = z[2];
    const int32_t flatKind = name == Name::kTrace   ? kCadFlatTrace
                             : name == Name::kSolid ? kCadFlatSolid
                                                    : kCadFlatFace;
    if (state_.flat) {
        auto* corners = NewRecord<CadFlatCorners>(flatKind, header);
        for (int i = 0; i < 4; ++i) {
            corners->corner[i] = {x[i], y[i]};
        }
        return corners;
    }
    // flatKind + 1 relies on each 3D corners kind directly following its flat kind.
    auto* corners = NewRecord<Cad3DCorners>(flatKind + 1, header);
    // Trace and solid corners are in the entity's own system; face corners are world.
    const bool toWorld = name != Name::k3DFace;
    const CadMatrix3 axes = AxesMatrix(g.normal);
    for (int i = 0; i < 4; ++i) {
        const CadPoint3 corner{x[i], y[i], z[i]};
        corners->corner[i] = toWorld ? ToWorld(corner, axes) : corner;
    }
    return corners;
}

CadEntity* DxfEntityParser::BuildText(const CadGraphic& header) {
    const Groups& g = groups_;
    auto* text = NewRecord<CadTextRecord>(kCadText, header);
    text->insertion = {g.x[0], g.y[0]};
    text->alignment = {g.x[1], g.y[1]};
    // Height defaults to 1 when group 40 is absent.
    text->height = Has(kGivenReal) ? g.real[0] : 1.0;
    text->rotation = g.angle50 * kRadiansPerDegree;
    text->text = state_.CopyText(Has(kGivenText1) ? text1_ : "");
    // Group 72 gives the horizontal and group 73 the vertical justification.
    text->horizontalJustification = g.int70[2];
    text->verticalJustification = g.int70[3];
    // No style group gives 1, BYBLOCK gives -2, and a name whose lookup is negative is clamped to
    // 0.
    if (!Has(kGivenText7)) {
        text->textStyle = 1;
    } else if (text7_ == "BYBLOCK") {
        text->textStyle = -2;
    } else {
        text->textStyle = std::max(state_.TextStyleIndex(text7_), 0);
    }
    // In 3D, both points are mapped at the header elevation into world space. The insertion's
    // world z becomes the elevation, and the rotation is recomputed in the world.
    if (!state_.flat) {
        const CadMatrix3 axes = AxesMatrix(g.normal);
        const CadPoint3 insertion = ToWorld({g.x[0], g.y[0], header.elevation}, axes);
        const CadPoint3 alignment = ToWorld({g.x[1], g.y[1], header.elevation}, axes);
        text->insertion = {insertion.x, insertion.y};
        text->alignment = {alignment.x, alignment.y};
        text->elevation = insertion.z;
        text->rotation = WorldAngle(text->rotation, axes);
    }
    return text;
}

CadEntity* DxfEntityParser::BuildAttribute(const CadGraphic& header) {
    const Groups& g = groups_;
    auto* attribute = NewRecord<CadAttribute>(kCadAttribute, header);
    attribute->position = {g.x[0], g.y[0]};
    attribute->alignment = {g.x[1], g.y[1]};
    attribute->height = Has(kGivenReal) ? g.real[0] : 1.0;
    attribute->rotation = g.angle50 * kRadiansPerDegree;
    attribute->value.text = state_.CopyText(Has(kGivenText1) ? text1_ : "");
    attribute->tag = state_.CopyText(Has(kGivenText2) ? text2_ : "");
    attribute->flags = g.int70[0];
    attribute->valueKind = kCadValueText;
    attribute->horizontalJustification = g.int70[2];
    // Vertical justification comes from group 74 here, not from 73 as in TEXT.
    attribute->verticalJustification = g.int70[4];
    if (!state_.flat) {
        const CadMatrix3 axes = AxesMatrix(g.normal);
        const CadPoint3 position = ToWorld({g.x[0], g.y[0], header.elevation}, axes);
        const CadPoint3 alignment = ToWorld({g.x[1], g.y[1], header.elevation}, axes);
        attribute->position = {position.x, position.y};
        attribute->alignment = {alignment.x, alignment.y};
        attribute->elevation = position.z;
        attribute->rotation = WorldAngle(attribute->rotation, axes);
    }
    return attribute;
}

CadEntity* DxfEntityParser::BuildMText(const CadGraphic& header) {
    const Groups& g = groups_;
    auto* text = NewRecord<CadMText>(kCadMText, header);
    text->insertion = {g.x[0], g.y[0]};
    text->height = Has(kGivenReal) ? g.real[0] : 1.0;
    text->rotation = g.angle50 * kRadiansPerDegree;
    text->text = state_.CopyText(Has(kGivenText1) ? text1_ : "");
    // Attachment comes from group 71 and defaults to 7.
    text->attachment = Has(kGivenInt70 + 1) ? g.int70[1] : 7;
    const bool directionXY = Has(kGivenX + 1) && Has(kGivenY + 1);
    if (state_.flat) {
        // In a flat drawing, an 11/21 direction replaces the 50 angle; for example, 11 = 0 and 21
        // = 1 gives π/2.
        if (directionXY) {
            text->rotation = std::atan2(g.y[1], g.x[1]);
        }
    } else if (directionXY && Has(kGivenZ + 1)) {
        text->rotation = std::atan2(g.y[1], g.x[1]);
    } else {
        text->rotation = WorldAngle(text->rotation, AxesMatrix(g.normal));
    }
    return text;
}

CadEntity* DxfEntityParser::BuildInsert(const CadGraphic& header) {
    const Groups& g = groups_;
    auto* insert = NewRecord<CadInsert>(kCadInsert, header);
    insert->insertion = {g.x[0], g.y[0], g.z[0]};
    // Scales 41 to 43 default to 1. Spacings 44 and 45 default to 0, and column and row counts 70
    // and 71 default to 1.
    insert->scale = {Has(kGivenReal + 1) ? g.real[1] : 1.0, Has(kGivenReal + 2) ? g.real[2] : 1.0,
                     Has(kGivenReal + 3) ? g.real[3] : 1.0};
    insert->columnSpacing = g.real[4];
    insert->rowSpacing = g.real[5];
    insert->axes = ArbitraryAxes(g.normal);
    insert->rotation = g.angle50 * kRadiansPerDegree;
    insert->columnCount = Has(kGivenInt70) ? g.int70[0] : 1;
    insert->rowCount = Has(kGivenInt70 + 1) ? g.int70[1] : 1;
    // Attributes follow only when group 66 was given and is nonzero.
    insert->attributesFollow = Has(kGiven66) && g.int66 != 0;
    const std::string_view blockName = Has(kGivenText2) ? std::string_view(text2_) : "";
    insert->block = state_.BlockIndex(blockName);
    // A block not yet listed is handed to the state with its name, to be settled later.
    if (insert->block < 0) {
        state_.AddPendingInsert(insert, blockName);
    }
    return insert;
}

CadEntity* DxfEntityParser::BuildVertex() {
    const Groups& g = groups_;
    const int32_t flags = g.int70[0];
    if (flags == 128) {  // a polyface mesh face
        auto* face = NewBareRecord<CadFaceRecord>(kCadFaceRecord);
        for (int i = 0; i < 4; ++i) {
            // Groups 71 to 74 are the face's vertex indices.
            face->index[i] = g.int70[1 + i];
        }
        return face;
    }
    if (state_.flat) {
        auto* vertex = NewBareRecord<CadFlatVertex>(kCadFlatVertex);
        vertex->position = {g.x[0], g.y[0]};
        // The bulge is group 42.
        vertex->bulge = g.real[2];
        vertex->flags = flags;
        return vertex;
    }
    auto* vertex = NewBareRecord<Cad3DVertex>(kCad3DVertex);
    vertex->position = {g.x[0], g.y[0], g.z[0]};
    vertex->bulge = g.real[2];
    vertex->flags = flags;
    return vertex;
}

// A block already listed (by the block-record table or an earlier definition)
// takes the base point and flags; otherwise a new block is listed.
CadEntity* DxfEntityParser::BuildBlock() {
    const Groups& g = groups_;
    const std::string_view name = Has(kGivenText2) ? std::string_view(text2_) : "";
    const int index = state_.BlockIndex(name);
    CadBlock* block =
        index >= 0 ? state_.drawing.blocks[static_cast<std::size_t>(index)] : state_.AddBlock(name);
    // The base point comes from 10/20/30, and group 70 supplies the flags.
    block->base = {g.x[0], g.y[0], g.z[0]};
    block->flags = g.int70[0];
    return block;
}

}  // namespace draftsrc
