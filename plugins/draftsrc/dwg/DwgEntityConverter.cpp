#include "plugins/draftsrc/dwg/DwgEntityConverter.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "plugins/draftsrc/model/CadMultilineElements.h"

namespace draftsrc {

namespace {

// Parameter spans above 0.999 of a turn make an elliptical arc a full ellipse.
constexpr double kFullEllipseSpan = 6.276902121872407;

// The world angle of the in-plane direction at angle r.
double WorldAngle(double rotation, const CadMatrix3& axes) {
    const CadPoint3 direction = ToWorld({std::cos(rotation), std::sin(rotation), 0}, axes);
    return std::atan2(direction.y, direction.x);
}

int IndexOr(const std::unordered_map<uint64_t, int>& index, uint64_t handle, int fallback) {
    const auto found = index.find(handle);
    return found == index.end() ? fallback : found->second;
}

}  // namespace

template <class T>
T* DwgEntityConverter::NewRecord(int32_t kind, const CadGraphic& header) {
    T* record = drawing_.arena.New<T>();
    static_cast<CadGraphic&>(*record) = header;
    record->kind = kind;
    return record;
}

template <class T>
T* DwgEntityConverter::NewBareRecord(int32_t kind) {
    T* record = drawing_.arena.New<T>();
    record->kind = kind;
    return record;
}

// Kinds numbered by the classes section go by their class's DXF name.
int32_t DwgEntityConverter::TypeOf(int32_t type) const {
    if (type < 500) {
        return type;
    }
    static constexpr std::pair<std::string_view, int32_t> kClassKinds[] = {
        {"LWPOLYLINE", kDwgLwPolyline},
        {"HATCH", kDwgHatch},
        {"MULTILEADER", kDwgMultiLeader},
    };
    const auto found = classes_.find(type);
    if (found != classes_.end()) {
        for (const auto& [name, kind] : kClassKinds) {
            if (found->second == name) {
                return kind;
            }
        }
    }
    return type;
}

bool DwgEntityConverter::IsEntityType(int32_t type) const {
    const int32_t kind = TypeOf(type);
    if (drawing_.readWhole) {
        switch (kind) {
            case kDwgAttDef:
            case kDwgDimensionOrdinate:
            case kDwgDimensionLinear:
            case kDwgDimensionAligned:
            case kDwgDimensionAngular3Point:
            case kDwgDimensionAngular2Line:
            case kDwgDimensionRadius:
            case kDwgDimensionDiameter:
            case kDwgSpline:
            case kDwgLeader:
            case kDwgHatch:
            case kDwgMultiLeader:
                return true;
            default:
                break;
        }
    }
    switch (kind) {
        case kDwgText:
        case kDwgAttrib:
        case kDwgBlock:
        case kDwgEndBlock:
        case kDwgSeqEnd:
        case kDwgInsert:
        case kDwgMInsert:
        case kDwgVertex2D:
        case kDwgVertex3D:
        case kDwgVertexMesh:
        case kDwgVertexPFace:
        case kDwgVertexPFaceFace:
        case kDwgPolyline2D:
        case kDwgPolyline3D:
        case kDwgArc:
        case kDwgCircle:
        case kDwgLine:
        case kDwgPoint:
        case kDwg3DFace:
        case kDwgPolylinePFace:
        case kDwgPolylineMesh:
        case kDwgSolid:
        case kDwgTrace:
        case kDwgShape:
        case kDwgEllipse:
        case kDwgMText:
        case kDwgMLine:
        case kDwgLwPolyline:
            return true;
        default:
            return false;
    }
}

CadGraphic DwgEntityConverter::Header(const DwgObject& object,
                                      const DwgEntityCommon& common) const {
    CadGraphic header;
    header.handle = object.handle;
    header.colour = common.colour == 256 ? kCadColourByLayer
                    : common.colour == 0 ? kCadColourByBlock
                                         : common.colour;
    header.layer = static_cast<int16_t>(IndexOr(tables_.layers, common.layer, 0));
    switch (common.linetypeFlags) {
        case 1:
            header.linetype = static_cast<int16_t>(tables_.byBlockLinetype);
            break;
        case 2:
            header.linetype = static_cast<int16_t>(tables_.continuousLinetype);
            break;
        case 3:
            header.linetype = static_cast<int16_t>(IndexOr(tables_.linetypes, common.linetype, 0));
            break;
        default:
            header.linetype = kCadLinetypeByLayer;
            break;
    }
    return header;
}

CadEntity* DwgEntityConverter::Convert(DwgObject& object, DwgEntityLinks& links) {
    if (!object.ReadEntityCommon(links.common)) {
        return nullptr;
    }
    const CadGraphic header = Header(object, links.common);
    CadEntity* record = nullptr;
    switch (TypeOf(object.type)) {
        case kDwgLine:
            record = Line(object, header);
            break;
        case kDwgPoint:
            record = Point(object, header);
            break;
        case kDwgCircle:
            record = Circle(object, header, false);
            break;
        case kDwgArc:
            record = Circle(object, header, true);
            break;
        case kDwgEllipse:
            record = Ellipse(object, header);
            break;
        case kDwgText:
            record = Text(object, header, false);
            break;
        case kDwgAttrib:
            record = Text(object, header, true);
            break;
        case kDwgAttDef:  // the attribute's fields, its default value as the value
            record = Text(object, header, true);
            if (record != nullptr) {
                record->kind = kCadAttributeDefinition;
            }
            break;
        case kDwgDimensionOrdinate:
        case kDwgDimensionLinear:
        case kDwgDimensionAligned:
        case kDwgDimensionAngular3Point:
        case kDwgDimensionAngular2Line:
        case kDwgDimensionRadius:
        case kDwgDimensionDiameter:
            record = ReadDwgDimension(object, header, whole_);
            break;
        case kDwgSpline:
            record = ReadDwgSpline(object, header, whole_);
            break;
        case kDwgHatch:
            record = ReadDwgHatch(object, header, whole_);
            break;
        case kDwgLeader:
            record = ReadDwgLeader(object, header, whole_);
            break;
        case kDwgMultiLeader:
            record = ReadDwgMultiLeader(object, header, whole_);
            break;
        case kDwgInsert:
            record = Insert(object, header, false, links);
            break;
        case kDwgMInsert:
            record = Insert(object, header, true, links);
            break;
        case kDwgVertex2D:
            record = Vertex(object, true);
            break;
        case kDwgVertex3D:
        case kDwgVertexMesh:
        case kDwgVertexPFace:
            record = Vertex(object, false);
            break;
        case kDwgVertexPFaceFace:
            record = Face(object);
            break;
        case kDwgPolyline2D:
        case kDwgPolyline3D:
        case kDwgPolylinePFace:
        case kDwgPolylineMesh:
            record = Polyline(object, header, TypeOf(object.type), links);
            break;
        case kDwg3DFace:
            record = Face3D(object, header);
            break;
        case kDwgSolid:
            record = Corners(object, header, kCadFlatSolid);
            break;
        case kDwgTrace:
            record = Corners(object, header, kCadFlatTrace);
            break;
        case kDwgShape:
            record = Shape(object, header);
            break;
        case kDwgMText:
            record = MText(object, header);
            break;
        case kDwgMLine:
            record = MLine(object, header);
            break;
        case kDwgLwPolyline:
            record = LwPolyline(object, header);
            break;
        case kDwgSeqEnd:
            record = NewBareRecord<CadEntity>(kCadEndSequence);
            break;
        case kDwgEndBlock:
            record = NewBareRecord<CadEntity>(kCadEndBlock);
            break;
        default:
            break;
    }
    // A record read past its object's end holds zeros; it is left out.
    return object.data.Failed() ? nullptr : record;
}

CadEntity* DwgEntityConverter::Line(DwgObject& o, const CadGraphic& h) {
    DwgBitReader& d = o.data;
    CadPoint3 start, end;
    if (o.From(DwgRelease::R2000)) {
        const bool flat = d.Bit() == 1;
        start.x = d.RawDouble();
        end.x = d.DefaultDouble(start.x);
        start.y = d.RawDouble();
        end.y = d.DefaultDouble(start.y);
        if (!flat) {
            start.z = d.RawDouble();
            end.z = d.DefaultDouble(start.z);
        }
    } else {
        start = d.BitDouble3();
        end = d.BitDouble3();
    }
    const double thickness = d.Thickness();
    d.Extrusion();
    if (flat_) {
        auto* line = NewRecord<CadFlatLine>(kCadFlatLine, h);
        line->start = {start.x, start.y};
        line->end = {end.x, end.y};
        line->thickness = thickness;
        line->elevation = start.z;
        return line;
    }
    auto* line = NewRecord<Cad3DLine>(kCad3DLine, h);
    line->start = start;
    line->end = end;
    line->thickness = thickness;
    line->elevation = start.z;
    return line;
}

CadEntity* DwgEntityConverter::Point(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    const CadPoint3 position = d.BitDouble3();
    h.thickness = d.Thickness();
    d.Extrusion();
    d.BitDouble();  // x-axis angle
    h.elevation = position.z;
    auto* point = NewRecord<CadPointRecord>(kCadPoint, h);
    point->position = {position.x, position.y};
    return point;
}

CadEntity* DwgEntityConverter::Circle(DwgObject& o, CadGraphic h, bool arc) {
    DwgBitReader& d = o.data;
    const CadPoint3 centre = d.BitDouble3();
    const double radius = d.BitDouble();
    h.thickness = d.Thickness();
    const CadPoint3 normal = d.Extrusion();
    double start = 0;
    double end = 0;
    if (arc) {
        start = d.BitDouble();
        end = d.BitDouble();
    }
    h.elevation = centre.z;
    if (arc && flat_) {
        auto* record = NewRecord<CadFlatArc>(kCadFlatArc, h);
        record->centre = {centre.x, centre.y};
        record->radius = radius;
        record->startAngle = start;
        record->endAngle = end;
        return record;
    }
    if (arc) {
        auto* record = NewRecord<Cad3DArc>(kCad3DArc, h);
        record->axes = ArbitraryAxes(normal);
        record->centre = centre;
        record->radius = radius;
        record->startAngle = start;
        record->endAngle = end;
        return record;
    }
    if (flat_) {
        auto* record = NewRecord<CadFlatCircle>(kCadFlatCircle, h);
        record->centre = {centre.x, centre.y};
        record->radius = radius;
        return record;
    }
    auto* record = NewRecord<Cad3DCircle>(kCad3DCircle, h);
    record->axes = ArbitraryAxes(normal);
    record->centre = centre;
    record->radius = radius;
    return record;
}

// The centre and major axis are world coordinates.
CadEntity* DwgEntityConverter::Ellipse(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    const CadPoint3 centre = d.BitDouble3();
    const CadPoint3 majorAxis = d.BitDouble3();
    const CadPoint3 normal = d.BitDouble3();
    const double ratio = d.BitDouble();
    const double start = d.BitDouble();
    const double end = d.BitDouble();
    const bool full = end - start > kFullEllipseSpan;
    h.elevation = centre.z;
    if (flat_) {
        auto* ellipse =
            NewRecord<CadFlatEllipse>(full ? kCadFlatFullEllipse : kCadFlatEllipticalArc, h);
        double major = std::hypot(majorAxis.x, majorAxis.y);
        if (!(major > 0)) {
            major = ratio;
        }
        ellipse->centre = {centre.x, centre.y};
        ellipse->majorRadius = major;
        ellipse->minorRadius = ratio * major;
        ellipse->rotation = std::atan2(majorAxis.y, majorAxis.x);
        ellipse->startParameter = start;
        ellipse->endParameter = end;
        return ellipse;
    }
    auto* ellipse = NewRecord<Cad3DEllipse>(full ? kCad3DFullEllipse : kCad3DEllipticalArc, h);
    double major = std::sqrt(Dot(majorAxis, majorAxis));
    if (!(major > 0)) {
        major = ratio;
    }
    const CadMatrix3 axes = AxesMatrix(normal);
    const CadPoint3 inPlane = ToAxes(majorAxis, axes);
    ellipse->axes = {axes.row[0], axes.row[1]};
    ellipse->centre = ToAxes(centre, axes);
    ellipse->majorRadius = major;
    ellipse->minorRadius = ratio * major;
    ellipse->rotation = std::atan2(inPlane.y, inPlane.x);
    ellipse->startParameter = start;
    ellipse->endParameter = end;
    return ellipse;
}

CadEntity* DwgEntityConverter::Text(DwgObject& o, CadGraphic h, bool attribute) {
    DwgBitReader& d = o.data;
    double elevation = 0;
    CadPoint2 insertion, alignment;
    CadPoint3 normal{0, 0, 1};
    double rotation = 0;
    double height = 0;
    std::string value;
    int16_t horizontal = 0;
    int16_t vertical = 0;
    if (o.From(DwgRelease::R2000)) {
        const uint8_t flags = d.RawChar();
        if ((flags & 0x01) == 0) {
            elevation = d.RawDouble();
        }
        insertion = d.RawDouble2();
        alignment = insertion;
        if ((flags & 0x02) == 0) {
            alignment.x = d.DefaultDouble(insertion.x);
            alignment.y = d.DefaultDouble(insertion.y);
        }
        normal = d.Extrusion();
        h.thickness = d.Thickness();
        if ((flags & 0x04) == 0) {
            d.RawDouble();  // oblique angle
        }
        if ((flags & 0x08) == 0) {
            rotation = d.RawDouble();
        }
        height = d.RawDouble();
        if ((flags & 0x10) == 0) {
            d.RawDouble();  // width factor
        }
        value = o.Texts().Text();
        if ((flags & 0x20) == 0) {
            d.BitShort();  // generation
        }
        if ((flags & 0x40) == 0) {
            horizontal = d.BitShort();
        }
        if ((flags & 0x80) == 0) {
            vertical = d.BitShort();
        }
    } else {
        elevation = d.BitDouble();
        insertion = d.RawDouble2();
        alignment = d.RawDouble2();
        normal = d.BitDouble3();
        h.thickness = d.BitDouble();
        d.BitDouble();  // oblique angle
        rotation = d.BitDouble();
        height = d.BitDouble();
        d.BitDouble();  // width factor
        value = o.Texts().Text();
        d.BitShort();  // generation
        horizontal = d.BitShort();
        vertical = d.BitShort();
    }
    // Without a justification the alignment point is not part of the text.
    if (horizontal == 0 && vertical == 0) {
        alignment = {};
    }
    h.elevation = elevation;
    const CadMatrix3 axes = AxesMatrix(normal);
    const CadPoint3 worldInsertion = ToWorld({insertion.x, insertion.y, elevation}, axes);
    const CadPoint3 worldAlignment = ToWorld({alignment.x, alignment.y, elevation}, axes);
    if (!flat_) {
        h.elevation = worldInsertion.z;
    }
    if (!attribute) {
        const uint64_t style = o.NextHandle();
        auto* text = NewRecord<CadTextRecord>(kCadText, h);
        text->insertion = flat_ ? insertion : CadPoint2{worldInsertion.x, worldInsertion.y};
        text->alignment = flat_ ? alignment : CadPoint2{worldAlignment.x, worldAlignment.y};
        text->height = height;
        text->rotation = flat_ ? rotation : WorldAngle(rotation, axes);
        text->text = drawing_.arena.CopyString(value);
        text->textStyle = IndexOr(tables_.styles, style, 0);
        text->horizontalJustification = horizontal;
        text->verticalJustification = vertical;
        return text;
    }
    if (o.From(DwgRelease::R2010)) {
        d.RawChar();  // version
    }
    if (o.From(DwgRelease::R2018) && d.RawChar() != 1) {
        return nullptr;  // a multi-line attribute
    }
    const std::string tag = o.Texts().Text();
    d.BitShort();  // field length
    const uint8_t flags = d.RawChar();
    auto* record = NewRecord<CadAttribute>(kCadAttribute, h);
    record->position = flat_ ? insertion : CadPoint2{worldInsertion.x, worldInsertion.y};
    record->alignment = flat_ ? alignment : CadPoint2{worldAlignment.x, worldAlignment.y};
    record->height = height;
    record->rotation = flat_ ? rotation : WorldAngle(rotation, axes);
    record->value.text = drawing_.arena.CopyString(value);
    record->tag = drawing_.arena.CopyString(tag);
    record->flags = flags;
    record->valueKind = kCadValueText;
    record->horizontalJustification = horizontal;
    record->verticalJustification = vertical;
    return record;
}

void DwgEntityConverter::ReadOwned(DwgObject& o, int32_t ownedCount, bool hasSequence,
                                   DwgEntityLinks& links) {
    if (!o.From(DwgRelease::R2004)) {
        if (hasSequence) {
            links.firstOwned = o.NextHandle();
            links.lastOwned = o.NextHandle();
        }
    } else {
        const int32_t count = DwgBoundedCount(ownedCount, o.handles, 8);
        links.owned.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            links.owned.push_back(o.NextHandle());
        }
    }
    if (hasSequence) {
        links.sequenceEnd = o.NextHandle();
        links.ownsSequence = true;
    }
}

CadEntity* DwgEntityConverter::Insert(DwgObject& o, CadGraphic h, bool multiple,
                                      DwgEntityLinks& links) {
    DwgBitReader& d = o.data;
    const CadPoint3 insertion = d.BitDouble3();
    CadPoint3 scale{1, 1, 1};
    if (o.From(DwgRelease::R2000)) {
        switch (d.BitPair()) {
            case 0:
                scale.x = d.RawDouble();
                scale.y = d.DefaultDouble(scale.x);
                scale.z = d.DefaultDouble(scale.x);
                break;
            case 1:
                scale.y = d.DefaultDouble(1.0);
                scale.z = d.DefaultDouble(1.0);
                break;
            case 2:
                scale.x = d.RawDouble();
                scale.y = scale.z = scale.x;
                break;
            default:
                break;
        }
    } else {
        scale = d.BitDouble3();
    }
    const double rotation = d.BitDouble();
    const CadPoint3 normal = d.BitDouble3();
    const bool hasAttributes = d.Bit() == 1;
    // The drawings hold the count only when attributes follow.
    int32_t ownedCount = 0;
    if (o.From(DwgRelease::R2004) && hasAttributes) {
        ownedCount = d.BitLong();
    }
    int32_t columns = 1;
    int32_t rows = 1;
    double columnSpacing = 0;
    double rowSpacing = 0;
    if (multiple) {
        columns = d.BitShort();
        rows = d.BitShort();
        columnSpacing = d.BitDouble();
        rowSpacing = d.BitDouble();
    }
    const uint64_t block = o.NextHandle();
    ReadOwned(o, hasAttributes ? ownedCount : 0, hasAttributes, links);
    h.elevation = insertion.z;
    auto* insert = NewRecord<CadInsert>(kCadInsert, h);
    insert->insertion = insertion;
    insert->scale = scale;
    insert->columnSpacing = columnSpacing;
    insert->rowSpacing = rowSpacing;
    insert->axes = ArbitraryAxes(normal);
    insert->rotation = rotation;
    insert->block = IndexOr(tables_.blocks, block, -1);
    insert->rowCount = rows;
    insert->columnCount = columns;
    insert->attributesFollow = hasAttributes;
    return insert;
}

CadEntity* DwgEntityConverter::Vertex(DwgObject& o, bool twoD) {
    DwgBitReader& d = o.data;
    const int32_t flags = d.RawChar();
    const CadPoint3 position = d.BitDouble3();
    double bulge = 0;
    if (twoD) {
        if (d.BitDouble() >= 0) {  // start width; a negative one stands for both
            d.BitDouble();
        }
        bulge = d.BitDouble();
    }
    if (flat_) {
        auto* vertex = NewBareRecord<CadFlatVertex>(kCadFlatVertex);
        vertex->position = {position.x, position.y};
        vertex->bulge = bulge;
        vertex->flags = flags;
        return vertex;
    }
    auto* vertex = NewBareRecord<Cad3DVertex>(kCad3DVertex);
    vertex->position = position;
    vertex->bulge = bulge;
    vertex->flags = flags;
    return vertex;
}

CadEntity* DwgEntityConverter::Face(DwgObject& o) {
    auto* face = NewBareRecord<CadFaceRecord>(kCadFaceRecord);
    for (int32_t& index : face->index) {
        index = o.data.BitShort();
    }
    return face;
}

CadEntity* DwgEntityConverter::Polyline(DwgObject& o, CadGraphic h, int32_t type,
                                        DwgEntityLinks& links) {
    DwgBitReader& d = o.data;
    int32_t flags = 0;
    int32_t curveType = 0;
    double width = 0;
    CadPoint3 normal{0, 0, 1};
    switch (type) {
        case kDwgPolyline2D:
            flags = static_cast<uint16_t>(d.BitShort());
            curveType = d.BitShort();
            width = d.BitDouble();
            d.BitDouble();  // end width
            h.thickness = d.Thickness();
            h.elevation = d.BitDouble();
            normal = d.Extrusion();
            break;
        case kDwgPolyline3D: {
            const uint8_t spline = d.RawChar();
            const uint8_t closed = d.RawChar();
            flags = 8 | (closed & 1) | ((spline & 3) != 0 ? 4 : 0);
            curveType = (spline & 1) != 0 ? 5 : (spline & 2) != 0 ? 6 : 0;
            break;
        }
        case kDwgPolylinePFace:
            d.BitShort();  // vertex count
            d.BitShort();  // face count
            flags = 64;
            break;
        default:
            flags = static_cast<uint16_t>(d.BitShort()) | 16;
            curveType = d.BitShort();
            for (int i = 0; i < 4; ++i) {
                d.BitShort();  // vertex counts and densities
            }
            break;
    }
    const int32_t owned = o.From(DwgRelease::R2004) ? d.BitLong() : 0;
    ReadOwned(o, owned, true, links);
    if (flat_) {
        auto* polyline = NewRecord<CadFlatPolyline>(kCadFlatPolyline, h);
        polyline->defaultWidth = width;
        polyline->flags = flags;
        polyline->curveType = curveType;
        return polyline;
    }
    auto* polyline = NewRecord<Cad3DPolyline>(kCad3DPolyline, h);
    polyline->axes = ArbitraryAxes(normal);
    polyline->location = {0, 0, h.elevation};
    polyline->defaultWidth = width;
    polyline->flags = flags;
    polyline->curveType = curveType;
    return polyline;
}

CadEntity* DwgEntityConverter::Face3D(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    CadPoint3 corner[4];
    if (o.From(DwgRelease::R2000)) {
        const bool noFlags = d.Bit() == 1;
        const bool flat = d.Bit() == 1;
        corner[0].x = d.RawDouble();
        corner[0].y = d.RawDouble();
        if (!flat) {
            corner[0].z = d.RawDouble();
        }
        for (int i = 1; i < 4; ++i) {
            corner[i].x = d.DefaultDouble(corner[i - 1].x);
            corner[i].y = d.DefaultDouble(corner[i - 1].y);
            corner[i].z = d.DefaultDouble(corner[i - 1].z);
        }
        if (!noFlags) {
            d.BitShort();
        }
    } else {
        for (CadPoint3& c : corner) {
            c = d.BitDouble3();
        }
        d.BitShort();
    }
    h.elevation = corner[0].z;
    if (flat_) {
        auto* face = NewRecord<CadFlatCorners>(kCadFlatFace, h);
        for (int i = 0; i < 4; ++i) {
            face->corner[i] = {corner[i].x, corner[i].y};
        }
        return face;
    }
    auto* face = NewRecord<Cad3DCorners>(kCad3DFace, h);
    std::copy(corner, corner + 4, face->corner);
    return face;
}

// Solids and traces: corners in the entity's own system at its elevation.
CadEntity* DwgEntityConverter::Corners(DwgObject& o, CadGraphic h, int32_t flatKind) {
    DwgBitReader& d = o.data;
    h.thickness = d.Thickness();
    h.elevation = d.BitDouble();
    CadPoint2 corner[4];
    for (CadPoint2& c : corner) {
        c = d.RawDouble2();
    }
    const CadPoint3 normal = d.Extrusion();
    if (flat_) {
        auto* record = NewRecord<CadFlatCorners>(flatKind, h);
        std::copy(corner, corner + 4, record->corner);
        return record;
    }
    auto* record = NewRecord<Cad3DCorners>(flatKind + 1, h);
    const CadMatrix3 axes = AxesMatrix(normal);
    for (int i = 0; i < 4; ++i) {
        record->corner[i] = ToWorld({corner[i].x, corner[i].y, h.elevation}, axes);
    }
    return record;
}

CadEntity* DwgEntityConverter::Shape(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    const CadPoint3 position = d.BitDouble3();
    d.BitDouble();  // scale
    d.BitDouble();  // rotation
    d.BitDouble();  // width factor
    d.BitDouble();  // oblique angle
    h.thickness = d.BitDouble();
    d.BitShort();  // shape number: its name is in the shape file
    const CadPoint3 normal = d.BitDouble3();
    h.elevation = position.z;
    auto* shape = NewRecord<CadShapeRecord>(kCadShape, h);
    shape->position = {position.x, position.y};
    if (!flat_) {
        const CadPoint3 world = ToWorld(position, AxesMatrix(normal));
        shape->position = {world.x, world.y};
    }
    return shape;
}

CadEntity* DwgEntityConverter::MText(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    const CadPoint3 insertion = d.BitDouble3();
    d.BitDouble3();  // extrusion
    const CadPoint3 direction = d.BitDouble3();
    d.BitDouble();  // rectangle width
    if (o.From(DwgRelease::R2007)) {
        d.BitDouble();  // rectangle height
    }
    const double height = d.BitDouble();
    const int16_t attachment = d.BitShort();
    d.BitShort();   // drawing direction
    d.BitDouble();  // extents height
    d.BitDouble();  // extents width
    const std::string text = o.Texts().Text();
    h.elevation = insertion.z;
    auto* record = NewRecord<CadMText>(kCadMText, h);
    record->insertion = {insertion.x, insertion.y};
    record->height = height;
    record->rotation = std::atan2(direction.y, direction.x);
    record->text = drawing_.arena.CopyString(text);
    record->attachment = attachment;
    return record;
}

// The base point comes first, then the vertices. Read whole, the record
// is every element line instead.
CadEntity* DwgEntityConverter::MLine(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    d.BitDouble();  // scale
    d.RawChar();    // justification
    const CadPoint3 base = d.BitDouble3();
    d.BitDouble3();  // extrusion
    const int16_t openClosed = d.BitShort();
    const int lines = d.RawChar();
    const int32_t count = DwgBoundedCount(static_cast<uint16_t>(d.BitShort()), d, 3 * 3 * 2);
    std::vector<CadMultilineVertex> vertices;
    vertices.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count && !d.Failed(); ++i) {
        CadMultilineVertex& vertex = vertices.emplace_back();
        vertex.position = d.BitDouble3();
        vertex.direction = d.BitDouble3();
        vertex.miter = d.BitDouble3();
        for (int line = 0; line < lines && !d.Failed(); ++line) {
            CadMultilineVertex::Element element;
            // The segment's parameters (offset, start, breaks), then the area fill's.
            for (int list = 0; list < 2; ++list) {
                const int32_t parameters = DwgBoundedCount(d.BitShort(), d, 2);
                for (int32_t p = 0; p < parameters; ++p) {
                    const double value = d.BitDouble();
                    if (list == 0 && p < 2) {
                        (p == 0 ? element.offset : element.start) = value;
                    }
                }
            }
            if (vertex.elements.size() < kCadMultilineMaxElements) {
                vertex.elements.push_back(element);
            }
        }
    }
    h.elevation = base.z;
    const bool closed = openClosed == 3;
    if (drawing_.readWhole) {
        h.elevation = 0;  // as a multiline's elements are read from DXF
        return NewMultilineElements(drawing_.arena, h, vertices, static_cast<std::size_t>(lines),
                                    closed, whole_.curvePoints);
    }
    std::vector<CadPoint3> points;
    points.reserve(vertices.size() + 1);
    points.push_back(base);
    for (const CadMultilineVertex& vertex : vertices) {
        points.push_back(vertex.position);
    }
    if (flat_) {
        auto* record = NewRecord<CadFlatMultiline>(kCadFlatMultiline, h);
        record->vertices = drawing_.arena.NewArray<CadPoint2>(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            record->vertices[i] = {points[i].x, points[i].y};
        }
        record->vertexCount = static_cast<int32_t>(points.size());
        record->closed = closed ? 1 : 0;
        return record;
    }
    auto* record = NewRecord<Cad3DMultiline>(kCad3DMultiline, h);
    record->vertices = drawing_.arena.NewArray<CadPoint3>(points.size());
    std::copy(points.begin(), points.end(), record->vertices);
    record->vertexCount = static_cast<int32_t>(points.size());
    record->closed = closed ? 1 : 0;
    return record;
}

CadEntity* DwgEntityConverter::LwPolyline(DwgObject& o, CadGraphic h) {
    DwgBitReader& d = o.data;
    const int flags = static_cast<uint16_t>(d.BitShort());
    double width = 0;
    CadPoint3 normal{0, 0, 1};
    if ((flags & 4) != 0) {
        width = d.BitDouble();
    }
    if ((flags & 8) != 0) {
        h.elevation = d.BitDouble();
    }
    if ((flags & 2) != 0) {
        h.thickness = d.BitDouble();
    }
    if ((flags & 1) != 0) {
        normal = d.BitDouble3();
    }
    const int32_t count = DwgBoundedCount(d.BitLong(), d, 4);
    const int32_t bulges = (flags & 16) != 0 ? DwgBoundedCount(d.BitLong(), d, 2) : 0;
    int32_t identifiers = 0;
    if (o.From(DwgRelease::R2010) && (flags & 1024) != 0) {
        identifiers = DwgBoundedCount(d.BitLong(), d, 2);
    }
    const int32_t widths = (flags & 32) != 0 ? DwgBoundedCount(d.BitLong(), d, 4) : 0;
    auto* vertices = drawing_.arena.NewArray<CadBulgeVertex>(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        if (i == 0 || !o.From(DwgRelease::R2000)) {
            const CadPoint2 p = d.RawDouble2();
            vertices[i].x = p.x;
            vertices[i].y = p.y;
        } else {
            vertices[i].x = d.DefaultDouble(vertices[i - 1].x);
            vertices[i].y = d.DefaultDouble(vertices[i - 1].y);
        }
    }
    for (int32_t i = 0; i < bulges; ++i) {
        const double bulge = d.BitDouble();
        if (i < count) {
            vertices[i].bulge = bulge;
        }
    }
    for (int32_t i = 0; i < identifiers; ++i) {
        d.BitLong();
    }
    for (int32_t i = 0; i < widths; ++i) {
        const double start = d.BitDouble();
        d.BitDouble();
        if (i == 0 && count > 0) {
            width = start;
        }
    }
    const int32_t closed = (flags & 512) != 0 ? 1 : 0;
    if (flat_) {
        auto* record = NewRecord<CadFlatLwPolyline>(kCadFlatLwPolyline, h);
        record->vertices = vertices;
        record->vertexCount = count;
        record->width = width;
        record->closed = closed;
        return record;
    }
    auto* record = NewRecord<Cad3DLwPolyline>(kCad3DLwPolyline, h);
    record->axes = ArbitraryAxes(normal);
    record->vertices = vertices;
    record->vertexCount = count;
    record->width = width;
    record->closed = closed;
    return record;
}

}  // namespace draftsrc
