#include "plugins/draftsrc/source/CadFeatureKind.h"

#include "plugins/draftsrc/model/CadEntity.h"

namespace draftsrc {

int ShapeTypeOfFeatureKind(int32_t featureKind) {
    switch (featureKind) {
        case kCadPoints:
            return 1;
        case kCadAreas:
            return 5;
        default:
            return 3;
    }
}

namespace {

// Kinds shared by line and area tables: everything that can close.
bool IsAreaKind(int32_t kind) {
    switch (kind) {
        case kCadFlatCircle:
        case kCad3DCircle:
        case kCadFlatFullEllipse:
        case kCad3DFullEllipse:
        case kCadFlatSolid:
        case kCad3DSolid:
        case kCadInsert:
        case kCadFlatPolyline:
        case kCad3DPolyline:
        case kCadFlatLwPolyline:
        case kCad3DLwPolyline:
        case kCadFlatFace:
        case kCad3DFace:
        case kCadCell:
        case kCadFlatMultiline:
        case kCad3DMultiline:
        case kCadComplex:
        case kCadFlatLineString:
        case kCad3DLineString:
        case kCadDimension:
        case kCadMultilineElements:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool WalksKind(int32_t featureKind, int32_t entityKind, bool dgnDrawing) {
    switch (featureKind) {
        case kCadPoints:
            return entityKind == kCadPoint || entityKind == kCadShape || entityKind == kCadInsert ||
                   entityKind == kCadCell;
        case kCadLines:
            return IsAreaKind(entityKind) || entityKind == kCadFlatLine ||
                   entityKind == kCad3DLine ||
                   (entityKind >= kCadFlatArc && entityKind <= kCad3DTrace) ||
                   entityKind == kCadSpline || entityKind == kCadLeader ||
                   entityKind == kCadMultiLeader || entityKind == kCadBSpline ||
                   entityKind == kCadBSplineSurface;
        case kCadAreas:
            return IsAreaKind(entityKind) || entityKind == kCadHatch;
        case kCadTexts:
            return entityKind == kCadText || entityKind == kCadInsert || entityKind == kCadCell ||
                   entityKind == kCadMText || entityKind == kCadDimension ||
                   entityKind == kCadMultiLeaderText || entityKind == kCadAttributeDefinition ||
                   (dgnDrawing && entityKind == kCadAttribute);
        default:
            return false;
    }
}

}  // namespace draftsrc
