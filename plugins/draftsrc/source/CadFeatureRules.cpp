#include "plugins/draftsrc/source/CadFeatureRules.h"

#include <cmath>

#include "plugins/draftsrc/source/CadFeatureKind.h"

namespace draftsrc {

namespace {

constexpr int32_t kVertexIsFramePoint = 16;  // spline frame points are not drawn
constexpr int32_t kBlockAnonymous = 1;
constexpr int32_t kBlockExternal = 16;

bool Meets(double a, double b) {
    return std::fabs(a - b) <= kCadClosureTolerance;
}

bool Near(double a, double b) {
    return std::fabs(a - b) < kCadClosureTolerance;
}

// The vertex records following a POLYLINE: at least four, first meets last.
template <class Vertex>
bool VerticesClose(const CadEntity* polyline, bool withZ) {
    const Vertex* first = nullptr;
    const Vertex* last = nullptr;
    int count = 0;
    for (const CadEntity* e = polyline->next; e != nullptr && e->kind != kCadEndSequence;
         e = e->next) {
        const Vertex* vertex = EntityAs<Vertex>(e);
        if (vertex == nullptr) {
            continue;  // face records
        }
        if ((vertex->flags & kVertexIsFramePoint) != 0) {
            continue;
        }
        if (first == nullptr) {
            first = vertex;
        }
        last = vertex;
        ++count;
    }
    if (count < 4) {
        return false;
    }
    bool meets =
        Meets(first->position.x, last->position.x) && Meets(first->position.y, last->position.y);
    if constexpr (requires { first->position.z; }) {
        meets = meets && (!withZ || Meets(first->position.z, last->position.z));
    }
    return meets;
}

template <class Lw>
bool LwCloses(const Lw& lw) {
    if (lw.closed != 0) {
        return true;
    }
    if (lw.vertexCount < 3 || lw.vertices == nullptr) {
        return false;
    }
    const CadBulgeVertex& first = lw.vertices[0];
    const CadBulgeVertex& last = lw.vertices[lw.vertexCount - 1];
    return Near(first.x, last.x) && Near(first.y, last.y);
}

template <class Record>
bool EndsMeet2(const Record& r) {
    const auto& first = r.vertices[0];
    const auto& last = r.vertices[r.vertexCount - 1];
    return Near(first.x, last.x) && Near(first.y, last.y);
}

template <class Record>
bool EndsMeet3(const Record& r) {
    const auto& first = r.vertices[0];
    const auto& last = r.vertices[r.vertexCount - 1];
    return Near(first.x, last.x) && Near(first.y, last.y) && Near(first.z, last.z);
}

// Closed by flag, or first and last vertex meet.
template <class Record>
bool ClosedOrMeets(const Record& r, bool withZ) {
    if (r.closed != 0) {
        return true;
    }
    if (r.vertexCount < 1 || r.vertices == nullptr) {
        return false;
    }
    if constexpr (requires { r.vertices[0].z; }) {
        return withZ ? EndsMeet3(r) : EndsMeet2(r);
    } else {
        return EndsMeet2(r);
    }
}

}  // namespace

bool PolylineEnclosesArea(const CadEntity* polyline) {
    if (const auto* flat = EntityAs<CadFlatPolyline>(polyline)) {
        return (flat->flags & 1) != 0 || VerticesClose<CadFlatVertex>(polyline, false);
    }
    if (const auto* solid = EntityAs<Cad3DPolyline>(polyline)) {
        return (solid->flags & 1) != 0 || VerticesClose<Cad3DVertex>(polyline, true);
    }
    if (const auto* lw = EntityAs<CadFlatLwPolyline>(polyline)) {
        return LwCloses(*lw);
    }
    if (const auto* lw = EntityAs<Cad3DLwPolyline>(polyline)) {
        return LwCloses(*lw);
    }
    return false;
}

bool MultilineQualifies(int32_t featureKind, const CadEntity* multiline) {
    if (featureKind == kCadLines) {
        return true;
    }
    if (featureKind != kCadAreas) {
        return false;
    }
    if (const auto* flat = EntityAs<CadFlatMultiline>(multiline)) {
        return ClosedOrMeets(*flat, false);
    }
    if (const auto* solid = EntityAs<Cad3DMultiline>(multiline)) {
        return ClosedOrMeets(*solid, true);
    }
    if (const auto* elements = EntityAs<CadPathSet>(multiline)) {
        return (elements->flags & 1) != 0;  // element lines close with the multiline
    }
    return false;
}

bool LineStringQualifies(int32_t featureKind, const CadEntity* lineString) {
    if (featureKind == kCadLines) {
        return true;
    }
    if (featureKind != kCadAreas) {
        return false;
    }
    if (const auto* flat = EntityAs<CadFlatLineString>(lineString)) {
        return flat->vertexCount > 3 && ClosedOrMeets(*flat, false);
    }
    if (const auto* solid = EntityAs<Cad3DLineString>(lineString)) {
        return solid->vertexCount > 3 && ClosedOrMeets(*solid, true);
    }
    return false;
}

bool ComplexQualifies(int32_t featureKind, const CadEntity* record) {
    const auto* complex = EntityAs<CadComplex>(record);
    if (complex == nullptr || featureKind == kCadPoints || featureKind == kCadTexts) {
        return false;
    }
    if (complex->subtype != kCadComplexChain && complex->subtype != kCadComplexShape) {
        return false;
    }
    if (complex->subtype == kCadComplexChain && featureKind == kCadAreas) {
        return false;
    }
    for (const CadEntity* c = complex->firstComponent; c != nullptr; c = c->next) {
        switch (c->kind) {
            case kCadFlatLine:
            case kCad3DLine:
            case kCadFlatFullEllipse:
            case kCad3DFullEllipse:
            case kCadFlatArc:
            case kCad3DArc:
            case kCadFlatMultiline:
            case kCad3DMultiline:
            case kCadFlatLineString:
            case kCad3DLineString:
                return true;
            default:
                break;
        }
    }
    return false;
}

CadFeatureRules::CadFeatureRules(const CadDrawing& drawing, int32_t featureKind)
    : drawing_(drawing),
      featureKind_(featureKind),
      dgn_(drawing.sourceKind == kCadSourceDgn),
      judged_(static_cast<std::size_t>(drawing.BlockCount()) + 1, false),
      qualifies_(static_cast<std::size_t>(drawing.BlockCount()) + 1, false) {}

bool CadFeatureRules::Walks(int32_t kind) const {
    return WalksKind(featureKind_, kind, dgn_);
}

bool CadFeatureRules::BecomesFeature(const CadEntity* record) {
    switch (record->kind) {
        case kCadInsert:
        case kCadDimension: {
            const auto& insert = *EntityAs<CadInsert>(record);
            return InsertQualifies(insert, false) ||
                   (featureKind_ == kCadTexts && insert.attributesFollow);
        }
        case kCadAttribute:
            return (EntityAs<CadAttribute>(record)->flags & 1) == 0;
        case kCadFlatPolyline:
        case kCad3DPolyline:
        case kCadFlatLwPolyline:
        case kCad3DLwPolyline:
            return featureKind_ != kCadAreas || PolylineEnclosesArea(record);
        case kCadCell:
            return CellQualifies(*EntityAs<CadCell>(record), 0);
        case kCadFlatMultiline:
        case kCad3DMultiline:
            return MultilineQualifies(featureKind_, record);
        case kCadComplex:
            return ComplexQualifies(featureKind_, record);
        case kCadFlatLineString:
        case kCad3DLineString:
            return LineStringQualifies(featureKind_, record);
        case kCadMultilineElements:
            return MultilineQualifies(featureKind_, record);
        default:
            return true;
    }
}

bool CadFeatureRules::CellQualifies(const CadCell& cell, int depth) {
    if (featureKind_ == kCadPoints) {
        return cell.firstComponent != nullptr;
    }
    if (depth >= kCadMaxNesting) {
        return false;
    }
    for (const CadEntity* c = cell.firstComponent; c != nullptr; c = c->next) {
        bool qualifies = false;
        switch (c->kind) {
            case kCadCell:
                qualifies = CellQualifies(*EntityAs<CadCell>(c), depth + 1);
                break;
            case kCadFlatMultiline:
            case kCad3DMultiline:
                qualifies = MultilineQualifies(featureKind_, c);
                break;
            case kCadComplex:
                qualifies = ComplexQualifies(featureKind_, c);
                break;
            case kCadFlatLineString:
            case kCad3DLineString:
                qualifies = LineStringQualifies(featureKind_, c);
                break;
            default:
                qualifies = Walks(c->kind);
                break;
        }
        if (qualifies) {
            return true;
        }
    }
    return false;
}

bool CadFeatureRules::InsertQualifies(const CadInsert& insert, bool nested, int depth) {
    if (insert.block < 0) {
        return false;
    }
    const CadBlock* block = drawing_.Block(insert.block);
    const int32_t flags =
        block != nullptr ? block->flags : (featureKind_ == kCadPoints ? 0 : kBlockExternal);
    // Anonymous blocks (dynamic blocks, dimensions) count at the top level
    // only in drawings read whole.
    const bool anonymousRefused = !nested && !drawing_.readWhole;
    if ((flags & kBlockExternal) != 0 || (anonymousRefused && (flags & kBlockAnonymous) != 0)) {
        return false;
    }
    if (featureKind_ == kCadPoints) {
        return true;
    }
    return BlockContentQualifies(insert.block, depth);
}

bool CadFeatureRules::BlockContentQualifies(int index, int depth) {
    const auto slot = static_cast<std::size_t>(index);
    if (judged_[slot]) {
        return qualifies_[slot];
    }
    if (depth >= kCadMaxNesting) {
        return false;
    }
    // Judged before its content, so a block that inserts itself, directly or
    // through others, does not qualify through that insert.
    judged_[slot] = true;
    bool qualifies = false;
    const CadBlock* block = drawing_.Block(index);
    for (const CadEntity* e = block->next; e != nullptr && e->kind != kCadEndBlock && !qualifies;
         e = e->next) {
        if (!Walks(e->kind)) {
            continue;
        }
        switch (e->kind) {
            case kCadInsert:
            case kCadDimension:
                qualifies = InsertQualifies(*EntityAs<CadInsert>(e), true, depth + 1);
                break;
            case kCadFlatPolyline:
            case kCad3DPolyline:
            case kCadFlatLwPolyline:
            case kCad3DLwPolyline:
                qualifies = featureKind_ != kCadAreas || PolylineEnclosesArea(e);
                break;
            case kCadFlatMultiline:
            case kCad3DMultiline:
            case kCadMultilineElements:
                qualifies = MultilineQualifies(featureKind_, e);
                break;
            default:
                qualifies = true;
                break;
        }
    }
    qualifies_[slot] = qualifies;
    return qualifies;
}

}  // namespace draftsrc
