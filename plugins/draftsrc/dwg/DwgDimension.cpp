#include <string>

#include "plugins/draftsrc/dwg/DwgWholeEntities.h"

// DIMENSION, of every kind: what it shows is drawn in its anonymous block,
// whose contents are in the dimension's own plane. The record is an insert
// of that block at the origin, as the DXF reader makes it. The record also
// keeps the definition points, text and measurement, from which a
// dimension without a block of its own is drawn; the style's sizes are then
// the defaults, as the dimension style objects are not read. The block is
// the second handle after the common entity handles, the style the first.

namespace draftsrc {

namespace {

// The DXF dimension type (the low bits of group 70) of each object type.
int16_t DimensionType(int32_t objectType) {
    switch (objectType) {
        case kDwgDimensionOrdinate:
            return kCadDimensionOrdinate;
        case kDwgDimensionAligned:
            return kCadDimensionAligned;
        case kDwgDimensionAngular3Point:
            return kCadDimensionAngular3Point;
        case kDwgDimensionAngular2Line:
            return kCadDimensionAngular;
        case kDwgDimensionRadius:
            return kCadDimensionRadius;
        case kDwgDimensionDiameter:
            return kCadDimensionDiameter;
        default:
            return kCadDimensionRotated;
    }
}

// The points each kind stores after the common dimension data, in order:
// 10, 13, 14, 15 are world points (3BD), 16 a point of the plane (2RD).
void ReadPoints(DwgObject& o, CadDimension& d, CadPoint2& arcPoint) {
    DwgBitReader& b = o.data;
    switch (o.type) {
        case kDwgDimensionOrdinate:
            d.definition = b.BitDouble3();
            d.first = b.BitDouble3();
            d.second = b.BitDouble3();
            d.ordinateAlongX = (b.RawChar() & 1) != 0;
            break;
        case kDwgDimensionLinear:
        case kDwgDimensionAligned:
            d.first = b.BitDouble3();
            d.second = b.BitDouble3();
            d.definition = b.BitDouble3();
            b.BitDouble();  // extension line rotation
            if (o.type == kDwgDimensionLinear) {
                d.angle = b.BitDouble();
            }
            break;
        case kDwgDimensionAngular3Point:
            d.definition = b.BitDouble3();
            d.first = b.BitDouble3();
            d.second = b.BitDouble3();
            d.onCurve = b.BitDouble3();
            break;
        case kDwgDimensionAngular2Line:
            arcPoint = b.RawDouble2();
            d.first = b.BitDouble3();
            d.second = b.BitDouble3();
            d.onCurve = b.BitDouble3();
            d.definition = b.BitDouble3();
            break;
        case kDwgDimensionRadius:
            d.definition = b.BitDouble3();
            d.onCurve = b.BitDouble3();
            break;
        case kDwgDimensionDiameter:
            d.onCurve = b.BitDouble3();
            d.definition = b.BitDouble3();
            break;
        default:
            break;
    }
}

}  // namespace

CadEntity* ReadDwgDimension(DwgObject& o, const CadGraphic& header, DwgWholeContext& context) {
    DwgBitReader& d = o.data;
    if (o.From(DwgRelease::R2010)) {
        d.RawChar();  // version
    }
    const CadPoint3 normal = d.BitDouble3();
    const CadPoint2 textMiddle = d.RawDouble2();
    const double elevation = d.BitDouble();
    d.RawChar();  // flags 1
    const std::string text = o.Texts().Text();
    d.BitDouble();  // text rotation
    d.BitDouble();  // horizontal direction
    d.BitDouble3();  // the block's insertion scales
    d.BitDouble();   // and rotation
    auto* dimension = context.drawing.arena.New<CadDimension>();
    if (o.From(DwgRelease::R2000)) {
        d.BitShort();   // attachment point
        d.BitShort();   // line spacing style
        d.BitDouble();  // line spacing factor
        dimension->measurement = d.BitDouble();
    }
    if (o.From(DwgRelease::R2007)) {
        d.Bit();
        d.Bit();  // flip arrow 1
        d.Bit();  // flip arrow 2
    }
    d.RawDouble2();  // 12 point
    CadPoint2 arcPoint;
    ReadPoints(o, *dimension, arcPoint);

    static_cast<CadGraphic&>(*dimension) = header;
    dimension->kind = kCadDimension;
    dimension->type = DimensionType(o.type);
    dimension->axes = ArbitraryAxes(normal);
    const CadMatrix3 plane = AxesMatrix(normal);
    dimension->textMiddle = ToWorld({textMiddle.x, textMiddle.y, elevation}, plane);
    dimension->arcPoint = ToWorld({arcPoint.x, arcPoint.y, elevation}, plane);
    dimension->text = context.drawing.arena.CopyString(text);

    o.handles.Handle();  // dimension style
    const uint64_t block = o.NextHandle();
    const auto found = context.blocks.find(block);
    dimension->block = found == context.blocks.end() ? -1 : found->second;
    return dimension;
}

}  // namespace draftsrc
