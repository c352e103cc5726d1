#pragma once

#include <cstdint>

#include "plugins/draftsrc/model/CadGeometry.h"

// Entity records of the drawing model. Each kind has a record of its own
// size (the flat kinds are the smallest) and lives in the drawing's arena;
// strings and arrays are arena copies. Points of kinds with axes are
// expressed in those axes unless a member says otherwise; angles are radians.

namespace draftsrc {

enum CadKind : int32_t {
    kCadFlatLine = 1,
    kCad3DLine = 2,
    kCadPoint = 3,
    kCadFlatCircle = 4,
    kCad3DCircle = 5,
    kCadFlatFullEllipse = 6,
    kCad3DFullEllipse = 7,
    kCadShape = 8,
    kCadText = 9,
    kCadFlatArc = 10,
    kCad3DArc = 11,
    kCadFlatEllipticalArc = 12,
    kCad3DEllipticalArc = 13,
    kCadFlatTrace = 14,
    kCad3DTrace = 15,
    kCadFlatSolid = 16,
    kCad3DSolid = 17,
    kCadBlock = 18,
    kCadEndBlock = 19,
    kCadInsert = 20,
    kCadAttribute = 22,
    kCadEndSequence = 23,
    kCadFlatPolyline = 24,
    kCad3DPolyline = 25,
    kCadFlatLwPolyline = 26,
    kCad3DLwPolyline = 27,
    kCadFlatVertex = 28,
    kCad3DVertex = 29,
    kCadFaceRecord = 30,
    kCadFlatFace = 31,
    kCad3DFace = 32,
    kCadCell = 33,
    kCadMText = 34,
    kCadFlatMultiline = 37,
    kCad3DMultiline = 38,
    kCadComplex = 39,
    kCadFlatLineString = 40,
    kCad3DLineString = 41,
    // Kinds only a whole reading of a drawing makes.
    kCadSpline = 42,
    kCadHatch = 43,
    kCadDimension = 44,
    kCadLeader = 45,
    kCadMultiLeader = 46,
    kCadMultilineElements = 47,
    kCadMultiLeaderText = 48,
    kCadAttributeDefinition = 49,
    kCadBSpline = 50,         // a DGN B-spline curve
    kCadBSplineSurface = 51,  // the edges of a DGN B-spline surface
};

// Common colour values.
constexpr int16_t kCadColourByLayer = -1;
constexpr int16_t kCadColourByBlock = -2;
constexpr int16_t kCadLinetypeByLayer = -1;

struct CadEntity {
    int32_t kind = 0;
    CadEntity* next = nullptr;
};

// Extra data carried by an entity (DGN linkages, DWG extended data).
struct CadExtraData {
    const unsigned char* bytes = nullptr;
    uint32_t size = 0;
};

// Every kind but the block, end-of-block, end-of-sequence, vertex and face
// records starts with this header.
struct CadGraphic : CadEntity {
    double thickness = 0;
    double elevation = 0;
    uint64_t handle = 0;  // DXF/DWG handle or DGN association identifier
    const CadExtraData* extra = nullptr;
    int16_t colour = kCadColourByLayer;  // -1 by layer, -2 by block, else an index
    int16_t layer = 0;
    int16_t linetype = kCadLinetypeByLayer;
};

struct CadFlatLine : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatLine; }
    CadPoint2 start, end;
};

struct Cad3DLine : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DLine; }
    CadPoint3 start, end;
};

struct CadPointRecord : CadGraphic {  // z is the elevation
    static bool Holds(int32_t k) { return k == kCadPoint; }
    CadPoint2 position;
};

struct CadFlatCircle : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatCircle; }
    CadPoint2 centre;
    double radius = 0;
};

struct Cad3DCircle : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DCircle; }
    CadAxes axes;
    CadPoint3 centre;
    double radius = 0;
};

// Full ellipses (6) and elliptical arcs (12) share one record; a full ellipse
// keeps the parameters it was read with, and nothing reads them.
struct CadFlatEllipse : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatFullEllipse || k == kCadFlatEllipticalArc; }
    CadPoint2 centre;
    double majorRadius = 0;
    double minorRadius = 0;
    double rotation = 0;
    double startParameter = 0;
    double endParameter = 0;
};

struct Cad3DEllipse : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DFullEllipse || k == kCad3DEllipticalArc; }
    CadAxes axes;
    CadPoint3 centre;
    double majorRadius = 0;
    double minorRadius = 0;
    double rotation = 0;
    double startParameter = 0;
    double endParameter = 0;
};

struct CadShapeRecord : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadShape; }
    CadPoint2 position;
    const char* name = "";
};

struct CadTextRecord : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadText; }
    CadPoint2 insertion;
    CadPoint2 alignment;
    double height = 0;
    double rotation = 0;
    const char* text = "";
    int32_t textStyle = 0;
    int16_t horizontalJustification = 0;
    int16_t verticalJustification = 0;
};

struct CadFlatArc : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatArc; }
    CadPoint2 centre;
    double radius = 0;
    double rotation = 0;
    double startAngle = 0;
    double endAngle = 0;
};

struct Cad3DArc : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DArc; }
    CadAxes axes;
    CadPoint3 centre;
    double radius = 0;
    double rotation = 0;
    double startAngle = 0;
    double endAngle = 0;
};

// Traces (14), solids (16) and faces (31).
struct CadFlatCorners : CadGraphic {
    static bool Holds(int32_t k) {
        return k == kCadFlatTrace || k == kCadFlatSolid || k == kCadFlatFace;
    }
    CadPoint2 corner[4];
};

// Traces (15), solids (17) and faces (32), in world coordinates.
struct Cad3DCorners : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DTrace || k == kCad3DSolid || k == kCad3DFace; }
    CadPoint3 corner[4];
};

// Heads the chain of the block's entities (linked through next), which ends
// with an end-of-block record.
struct CadBlock : CadEntity {
    static bool Holds(int32_t k) { return k == kCadBlock; }
    CadPoint3 base;
    const char* name = "";
    int32_t flags = 0;
};

// Inserts (20), and the placing of dimensions (44, CadDimension).
struct CadInsert : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadInsert || k == kCadDimension; }
    CadPoint3 insertion;
    CadPoint3 scale{1, 1, 1};
    double columnSpacing = 0;
    double rowSpacing = 0;
    CadAxes axes;
    double rotation = 0;
    int32_t block = -1;  // -1 while unresolved
    int32_t rowCount = 1;
    int32_t columnCount = 1;
    bool attributesFollow = false;
};

// Dimension types (the low bits of the DXF dimension flags).
enum CadDimensionType : int16_t {
    kCadDimensionRotated = 0,
    kCadDimensionAligned = 1,
    kCadDimensionAngular = 2,  // between two lines
    kCadDimensionDiameter = 3,
    kCadDimensionRadius = 4,
    kCadDimensionAngular3Point = 5,
    kCadDimensionOrdinate = 6,
};

// The dimension style values a dimension is drawn with when it has no block
// of its own: sizes already multiplied by the overall scale. The defaults
// are a drawing program's imperial ones.
struct CadDimensionStyle {
    double arrowSize = 0.18;
    double extensionOffset = 0.0625;  // gap between a definition point and its extension line
    double extensionBeyond = 0.18;    // extension line past the dimension line
    double textHeight = 0.18;
    int16_t decimals = 4;
};

// A dimension (44): placed as an insert of its block when it has one; one
// without (block -1) is drawn from its definition points, all in world
// coordinates, into a block of its own when the drawing is opened. Every
// record of kind 44 is one of these (readers allocate CadDimension, never a
// bare CadInsert of that kind).
struct CadDimension : CadInsert {
    static bool Holds(int32_t k) { return k == kCadDimension; }
    // Linear: on the dimension line; radius: the centre; diameter: the far
    // end; angular: the second line's start; 3-point angular: on the arc;
    // ordinate: the origin.
    CadPoint3 definition;
    CadPoint3 textMiddle;     // the middle of the text
    CadPoint3 first;          // first extension line origin; angular: first line's start
    CadPoint3 second;         // second extension line origin; angular: first line's end
    CadPoint3 onCurve;        // radius/diameter: on the curve; angular: second line's end;
                              // 3-point angular: the vertex
    CadPoint3 arcPoint;       // angular (two lines): a point on the dimension arc
    double angle = 0;         // rotated: the dimension line's direction, radians in its plane
    double measurement = -1;  // as stored (angles in radians); negative: measured
    const char* text = "";    // "" the measurement, "<>" stands for it, " " none
    CadDimensionStyle style;
    int16_t type = kCadDimensionRotated;
    bool ordinateAlongX = false;  // an ordinate dimension measuring x
};

enum CadValueKind : int16_t { kCadValueText = 0, kCadValueInteger = 1, kCadValueReal = 2 };

// Attributes (22), and attribute definitions (49) standing as texts.
struct CadAttribute : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadAttribute || k == kCadAttributeDefinition; }
    CadPoint2 position;
    CadPoint2 alignment;
    double height = 0;
    double rotation = 0;
    union {
        const char* text;
        int32_t integer;
        double real;
    } value{""};
    const char* tag = "";
    int16_t flags = 0;  // DXF attribute flags, DGN tag data type
    int16_t valueKind = kCadValueText;
    int16_t horizontalJustification = 0;
    int16_t verticalJustification = 0;
};

struct CadFlatPolyline : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatPolyline; }
    CadPoint2 location;
    double defaultWidth = 0;
    int32_t flags = 0;
    int32_t curveType = 0;
};

struct Cad3DPolyline : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DPolyline; }
    CadAxes axes;
    CadPoint3 location;
    double defaultWidth = 0;
    int32_t flags = 0;
    int32_t curveType = 0;
};

struct CadBulgeVertex {
    double x = 0;
    double y = 0;
    double bulge = 0;
};

struct CadFlatLwPolyline : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatLwPolyline; }
    CadBulgeVertex* vertices = nullptr;
    double width = 0;
    int32_t vertexCount = 0;
    int32_t closed = 0;
};

struct Cad3DLwPolyline : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DLwPolyline; }
    CadAxes axes;
    CadBulgeVertex* vertices = nullptr;
    double width = 0;
    int32_t vertexCount = 0;
    int32_t closed = 0;
};

struct CadFlatVertex : CadEntity {
    static bool Holds(int32_t k) { return k == kCadFlatVertex; }
    CadPoint2 position;
    double bulge = 0;
    int32_t flags = 0;
};

struct Cad3DVertex : CadEntity {
    static bool Holds(int32_t k) { return k == kCad3DVertex; }
    CadPoint3 position;
    double bulge = 0;
    int32_t flags = 0;
};

struct CadFaceRecord : CadEntity {
    static bool Holds(int32_t k) { return k == kCadFaceRecord; }
    int32_t index[4] = {0, 0, 0, 0};
};

// A cell owns the chain of its components.
struct CadCell : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadCell; }
    CadPoint3 origin;
    CadEntity* firstComponent = nullptr;
    char name[7] = {};
};

// Multiline texts (34) and the texts of multileaders (48).
struct CadMText : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadMText || k == kCadMultiLeaderText; }
    CadPoint2 insertion;
    double height = 0;
    double rotation = 0;
    const char* text = "";
    int16_t attachment = 0;
};

struct CadFlatMultiline : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatMultiline; }
    CadPoint2* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t closed = 0;
};

struct Cad3DMultiline : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DMultiline; }
    CadPoint3* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t closed = 0;
};

enum CadComplexSubtype : int16_t { kCadComplexChain = 1, kCadComplexShape = 2 };

// A complex chain or shape owns the chain of its components.
struct CadComplex : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadComplex; }
    CadEntity* firstComponent = nullptr;
    int16_t subtype = kCadComplexChain;
};

enum CadLineStringSubtype : int16_t {
    kCadLineString = 1,
    kCadLineStringShape = 2,
    kCadLineStringCurve = 3
};

struct CadFlatLineString : CadGraphic {
    static bool Holds(int32_t k) { return k == kCadFlatLineString; }
    CadPoint2* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t closed = 0;
    int16_t subtype = kCadLineString;
};

struct Cad3DLineString : CadGraphic {
    static bool Holds(int32_t k) { return k == kCad3DLineString; }
    CadPoint3* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t closed = 0;
    int16_t subtype = kCadLineString;
};

// Paths of points in world coordinates, one part per path, traced when the
// drawing was read: splines, hatch boundaries (closed), leaders with their
// arrow heads, multiline element lines, DGN B-spline curves and the edges of
// B-spline surfaces.
struct CadPathSet : CadGraphic {
    static bool Holds(int32_t k) {
        return k == kCadSpline || k == kCadHatch || k == kCadLeader || k == kCadMultiLeader ||
               k == kCadMultilineElements || k == kCadBSpline || k == kCadBSplineSurface;
    }
    CadPoint3* points = nullptr;
    int32_t* partStarts = nullptr;  // the index of each part's first point
    int32_t pointCount = 0;
    int32_t partCount = 0;
    const char* name = "";  // a hatch's pattern
    // A hatch: 1 solid fill; a spline: DXF flags; multiline: 1 closed; a
    // B-spline curve: 1 closed.
    int32_t flags = 0;
};

// True for the kinds that carry the common header.
inline bool HasCommonHeader(int32_t kind) {
    switch (kind) {
        case kCadBlock:
        case kCadEndBlock:
        case kCadEndSequence:
        case kCadFlatVertex:
        case kCad3DVertex:
        case kCadFaceRecord:
            return false;
        default:
            return true;
    }
}

// The record as T when its kind is one that T holds, else null.
template <class T>
const T* EntityAs(const CadEntity* entity) {
    return entity != nullptr && T::Holds(entity->kind) ? static_cast<const T*>(entity) : nullptr;
}

inline const CadGraphic* GraphicOf(const CadEntity* entity) {
    return entity != nullptr && HasCommonHeader(entity->kind)
               ? static_cast<const CadGraphic*>(entity)
               : nullptr;
}

}  // namespace draftsrc
