#pragma once

#include "plugins/draftsrc/model/CadEntity.h"

namespace draftsrc::test {

// The DGN element type a drawing record was converted from (a cell's type for a
// cell, the curve header's for a B-spline); minus the record's kind for a record
// no element type gives.
inline int ElementTypeOf(const CadEntity& record) {
    switch (record.kind) {
        case kCadFlatLine:
        case kCad3DLine:
        case kCadPoint:
            return 3;
        case kCadFlatLineString:
        case kCad3DLineString: {
            const int16_t subtype = record.kind == kCadFlatLineString
                                        ? static_cast<const CadFlatLineString&>(record).subtype
                                        : static_cast<const Cad3DLineString&>(record).subtype;
            return subtype == kCadLineStringShape ? 6 : subtype == kCadLineStringCurve ? 11 : 4;
        }
        case kCadComplex:
            return static_cast<const CadComplex&>(record).subtype == kCadComplexShape ? 14 : 12;
        case kCadFlatCircle:
        case kCad3DCircle:
        case kCadFlatFullEllipse:
        case kCad3DFullEllipse:
            return 15;
        case kCadFlatArc:
        case kCad3DArc:
        case kCadFlatEllipticalArc:
        case kCad3DEllipticalArc:
            return 16;
        case kCadText:
            return 17;
        case kCadFlatMultiline:
        case kCad3DMultiline:
            return 36;
        case kCadCell:
            return 2;
        case kCadAttribute:
            return 37;
        case kCadBSpline:
            return 27;
        case kCadBSplineSurface:
            return 24;
        default:
            return -record.kind;
    }
}

}  // namespace draftsrc::test
