#include "plugins/draftsrc/source/CadShapeBuilder.h"

#include <algorithm>
#include <cmath>

#include "plugins/draftsrc/model/CadArcs.h"
#include "plugins/draftsrc/source/CadFeatureKind.h"
#include "plugins/draftsrc/source/CadFeatureRules.h"
#include "plugins/draftsrc/source/CadValues.h"

namespace draftsrc {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Entity visits per shape; enough for any sane drawing, and it stops a block
// arrayed a billion times from hanging the caller.
constexpr std::size_t kMaxWork = std::size_t{1} << 22;
constexpr int32_t kPolylineClosed = 1;
constexpr int32_t kVertexIsFramePoint = 16;
constexpr int32_t kPolyface = 64;
constexpr int kPolyfaceVertexLimit = 4999;
constexpr int kPolyfaceIndexLimit = 5000;

struct PlaneVertex {
    double x, y, z, bulge;
};

CadMatrix3 PlaneMatrix(const CadAxes& axes) {
    return MatrixFromAxes(axes.x, axes.y);
}

// A 3D drawing places every insert by its axes; a flat one only an insert
// whose extrusion leaves the world's z axis (a mirrored one, seen from below).
bool PlacedByItsAxes(const CadInsert& insert, bool drawingIs3D) {
    const CadAxes& a = insert.axes;
    const bool worldPlane =
        a.x.x == 1 && a.x.y == 0 && a.x.z == 0 && a.y.x == 0 && a.y.y == 1 && a.y.z == 0;
    return drawingIs3D || !worldPlane;
}

std::size_t CharacterCount(const char* text) {
    std::size_t count = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if ((static_cast<unsigned char>(*c) & 0xC0) != 0x80) {
            ++count;  // UTF-8 continuation bytes are part of the character before
        }
    }
    return count;
}

std::string TextOfAttribute(const CadAttribute& attribute) {
    return attribute.valueKind == kCadValueReal ? TrimmedNumberText(attribute.value.real)
                                                : AttributeValueText(attribute);
}

}  // namespace

CadShapeBuilder::CadShapeBuilder(const CadDrawing& drawing, int32_t featureKind)
    : drawing_(drawing), featureKind_(featureKind), dgn_(drawing.sourceKind == kCadSourceDgn) {}

void CadShapeBuilder::Build(const CadEntity* feature) {
    points_.clear();
    partStarts_.clear();
    transform_ = Transform{};
    activeBlocks_.clear();
    work_ = 0;
    exhausted_ = false;
    if (feature != nullptr) {
        DrawFeature(feature);
        FinishPart();
    }
}

std::vector<long> CadShapeBuilder::PartCounts() const {
    std::vector<long> counts;
    for (std::size_t i = 0; i < partStarts_.size(); ++i) {
        const std::size_t end = i + 1 < partStarts_.size() ? partStarts_[i + 1] : points_.size();
        if (end > partStarts_[i]) {
            counts.push_back(static_cast<long>(end - partStarts_[i]));
        }
    }
    return counts;
}

bool CadShapeBuilder::Bounds(ERectangle& bounds) const {
    if (points_.empty()) {
        return false;
    }
    bounds = ERectangle(points_[0].x, points_[0].y, points_[0].x, points_[0].y);
    for (const EVertex& p : points_) {
        bounds.minX = std::min(bounds.minX, p.x);
        bounds.minY = std::min(bounds.minY, p.y);
        bounds.maxX = std::max(bounds.maxX, p.x);
        bounds.maxY = std::max(bounds.maxY, p.y);
    }
    return true;
}

bool CadShapeBuilder::Fill(EShape& shape) {
    if (auto* point = dynamic_cast<EPoint*>(&shape)) {
        if (points_.empty()) {
            return false;
        }
        point->x = points_[0].x;
        point->y = points_[0].y;
        return true;
    }
    auto* multi = dynamic_cast<EMultiShape*>(&shape);
    if (multi == nullptr) {
        return false;
    }
    const std::vector<long> counts = PartCounts();
    const bool filled = multi->TakePoints(points_, counts.data(), static_cast<long>(counts.size()));
    points_.clear();
    partStarts_.clear();
    return filled;
}

void CadShapeBuilder::StartPart() {
    FinishPart();
    partStarts_.push_back(points_.size());
}

void CadShapeBuilder::FinishPart() {
    if (featureKind_ == kCadAreas && !partStarts_.empty()) {
        OrientPart(partStarts_.back());
    }
}

// Every ring, holes included, ends up clockwise: the turn at the lowest
// vertex tells the ring's direction.
void CadShapeBuilder::OrientPart(std::size_t start) {
    const std::size_t count = points_.size() - start;
    if (count < 2) {
        return;
    }
    EVertex* ring = points_.data() + start;
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (ring[i].y < ring[lowest].y) {
            lowest = i;
        }
    }
    const std::size_t next = lowest + 1 < count ? lowest + 1 : 1;
    const std::size_t previous = lowest > 0 ? lowest - 1 : (count >= 2 ? count - 2 : 0);
    const auto angleTo = [&](std::size_t to) {
        double angle = std::atan2(ring[to].y - ring[lowest].y, ring[to].x - ring[lowest].x);
        return angle < 0 ? angle + 2 * kPi : angle;
    };
    if (angleTo(next) < angleTo(previous)) {
        std::reverse(ring, ring + count);
    }
}

bool CadShapeBuilder::Spend() {
    if (++work_ > kMaxWork) {
        exhausted_ = true;
    }
    return !exhausted_;
}

CadPoint2 CadShapeBuilder::Map(double x, double y, double z) const {
    if (transform_.depth == 0) {
        return {x, y};
    }
    const CadMatrix3& m = transform_.matrix;
    const CadPoint3& t = transform_.translation;
    if (drawing_.Is3D()) {
        const CadPoint3 p{x, y, z};
        return {Dot(m.row[0], p) + t.x, Dot(m.row[1], p) + t.y};
    }
    return {m.row[0].x * x + m.row[0].y * y + t.x, m.row[1].x * x + m.row[1].y * y + t.y};
}

void CadShapeBuilder::Add(double x, double y, double z) {
    const CadPoint2 p = Map(x, y, z);
    AddMapped(p.x, p.y);
}

void CadShapeBuilder::AddInPlane(double x, double y, double z, const CadAxes* axes) {
    if (axes == nullptr) {
        Add(x, y, z);
        return;
    }
    const CadPoint3 world = ToWorld({x, y, z}, PlaneMatrix(*axes));
    Add(world.x, world.y, world.z);
}

void CadShapeBuilder::AddMapped(double x, double y) {
    if (exhausted_ || !std::isfinite(x) || !std::isfinite(y)) {
        return;
    }
    if (points_.size() >= kMaxPoints) {
        exhausted_ = true;
        return;
    }
    const std::size_t partSize =
        partStarts_.empty() ? points_.size() : points_.size() - partStarts_.back();
    if (partSize >= 2 && points_.back().x == x && points_.back().y == y) {
        return;
    }
    points_.push_back({x, y});
}

template <class Vertex, class ZOf>
void CadShapeBuilder::AddBulgedRun(const Vertex* v, std::size_t count, bool closed,
                                   const CadAxes* axes, ZOf zOf) {
    // A drawing read whole traces bulges in the arc rule's one-degree steps,
    // as finely as arcs, rather than in the bulge rule's ten; room is made
    // for the degrees each bulge sweeps (4 atan |bulge|).
    const bool fine = drawing_.readWhole;
    std::size_t traced = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (v[i].bulge == 0) {
            continue;
        }
        const double sweepDegrees = 4 * std::atan(std::fabs(v[i].bulge)) * (180 / kPi);
        traced += !fine                 ? kBulgeArcMaxPoints
                  : sweepDegrees <= 360 ? static_cast<std::size_t>(sweepDegrees) + 2
                                        : 362;
    }
    Reserve(count + 1 + traced);
    for (std::size_t i = 0; i < count && !exhausted_; ++i) {
        const std::size_t to = i + 1 < count ? i + 1 : (closed ? 0 : count);
        const double z = zOf(v[i]);
        if (v[i].bulge == 0 || to == count) {
            AddInPlane(v[i].x, v[i].y, z, axes);
            continue;
        }
        TraceArc(BulgeArc({v[i].x, v[i].y}, {v[to].x, v[to].y}, v[i].bulge),
                 fine ? 1 : kBulgeStepLimit,
                 [&](double x, double y) { AddInPlane(x, y, z, axes); });
    }
    if (closed && count > 0) {
        AddInPlane(v[0].x, v[0].y, zOf(v[0]), axes);
    }
}

// Room asked for beyond the cap is never used: points stop there.
void CadShapeBuilder::Reserve(std::size_t more) {
    const std::size_t wanted = std::min(points_.size() + more, kMaxPoints);
    if (wanted > points_.capacity()) {
        points_.reserve(std::max(wanted, std::min(2 * points_.capacity(), kMaxPoints)));
    }
}

void CadShapeBuilder::DrawFeature(const CadEntity* e) {
    StartPart();
    if (featureKind_ != kCadPoints) {
        DrawGeometry(e, 0);
        return;
    }
    switch (e->kind) {
        case kCadPoint: {
            const auto& point = *EntityAs<CadPointRecord>(e);
            Add(point.position.x, point.position.y, point.elevation);
            break;
        }
        case kCadShape: {
            const auto& shape = *EntityAs<CadShapeRecord>(e);
            Add(shape.position.x, shape.position.y, shape.elevation);
            break;
        }
        case kCadInsert: {
            const auto& insert = *EntityAs<CadInsert>(e);
            const CadPoint3 at = PlacedByItsAxes(insert, drawing_.Is3D())
                                     ? ToWorld(insert.insertion, PlaneMatrix(insert.axes))
                                     : insert.insertion;
            Add(at.x, at.y, at.z);
            break;
        }
        case kCadCell: {
            const auto& cell = *EntityAs<CadCell>(e);
            Add(cell.origin.x, cell.origin.y, cell.origin.z);
            break;
        }
        default:
            break;
    }
}

void CadShapeBuilder::DrawComponent(const CadEntity* e, int depth) {
    bool draws = false;
    const int32_t kind = e->kind;
    if (kind == kCadInsert || kind == kCadCell || kind == kCadDimension) {
        draws = true;
    } else if (featureKind_ == kCadTexts) {
        draws = kind == kCadText || kind == kCadMText || kind == kCadMultiLeaderText;
    } else if (featureKind_ == kCadLines) {
        draws = WalksKind(kCadLines, kind, dgn_);
    } else if (featureKind_ == kCadAreas) {
        switch (kind) {
            case kCadFlatPolyline:
            case kCad3DPolyline:
            case kCadFlatLwPolyline:
            case kCad3DLwPolyline:
                draws = PolylineEnclosesArea(e);
                break;
            case kCadFlatMultiline:
            case kCad3DMultiline:
            case kCadMultilineElements:
                draws = MultilineQualifies(kCadAreas, e);
                break;
            case kCadComplex:
                draws = ComplexQualifies(kCadAreas, e);
                break;
            case kCadFlatLineString:
            case kCad3DLineString:
                draws = LineStringQualifies(kCadAreas, e);
                break;
            default:
                draws = WalksKind(kCadAreas, kind, dgn_);
                break;
        }
    }
    if (draws) {
        StartPart();
        DrawGeometry(e, depth);
    }
}

void CadShapeBuilder::DrawGeometry(const CadEntity* e, int depth) {
    // A run of line-string or multiline vertices, closed by repeating its
    // first vertex; flat runs lie at the record's elevation.
    const auto addRun = [this](const auto* run) {
        if (run == nullptr || run->vertices == nullptr || run->vertexCount <= 0) {
            return;
        }
        const auto add = [&](const auto& v) {
            if constexpr (requires { v.z; }) {
                Add(v.x, v.y, v.z);
            } else {
                Add(v.x, v.y, run->elevation);
            }
        };
        for (int32_t i = 0; i < run->vertexCount; ++i) {
            add(run->vertices[i]);
        }
        if (run->closed != 0) {
            add(run->vertices[0]);
        }
    };
    switch (e->kind) {
        case kCadFlatLine: {
            const auto& line = *EntityAs<CadFlatLine>(e);
            Add(line.start.x, line.start.y, line.elevation);
            Add(line.end.x, line.end.y, line.elevation);
            break;
        }
        case kCad3DLine: {
            const auto& line = *EntityAs<Cad3DLine>(e);
            Add(line.start.x, line.start.y, line.start.z);
            Add(line.end.x, line.end.y, line.end.z);
            break;
        }
        case kCadPoint: {
            const auto& point = *EntityAs<CadPointRecord>(e);
            Add(point.position.x, point.position.y, point.elevation);
            break;
        }
        case kCadFlatCircle:
        case kCad3DCircle:
        case kCadFlatFullEllipse:
        case kCad3DFullEllipse:
        case kCadFlatArc:
        case kCad3DArc:
        case kCadFlatEllipticalArc:
        case kCad3DEllipticalArc:
            DrawCurve(e);
            break;
        case kCadFlatTrace:
        case kCadFlatSolid:
        case kCadFlatFace: {
            const auto& c = *EntityAs<CadFlatCorners>(e);
            static constexpr int kTraceOrder[] = {0, 1, 3, 2, 0};
            static constexpr int kFaceOrder[] = {0, 1, 2, 3, 0};
            for (int i : e->kind == kCadFlatFace ? kFaceOrder : kTraceOrder) {
                Add(c.corner[i].x, c.corner[i].y, c.elevation);
            }
            break;
        }
        case kCad3DTrace:
        case kCad3DSolid:
        case kCad3DFace: {
            const auto& c = *EntityAs<Cad3DCorners>(e);
            static constexpr int kTraceOrder[] = {0, 1, 3, 2, 0};
            static constexpr int kFaceOrder[] = {0, 1, 2, 3, 0};
            for (int i : e->kind == kCad3DFace ? kFaceOrder : kTraceOrder) {
                Add(c.corner[i].x, c.corner[i].y, c.corner[i].z);
            }
            break;
        }
        case kCadFlatPolyline:
        case kCad3DPolyline:
            DrawPolyline(e);
            break;
        case kCadFlatLwPolyline:
        case kCad3DLwPolyline:
            DrawLwPolyline(e);
            break;
        case kCadFlatMultiline:
            addRun(EntityAs<CadFlatMultiline>(e));
            break;
        case kCadFlatLineString:
            addRun(EntityAs<CadFlatLineString>(e));
            break;
        case kCad3DMultiline:
            addRun(EntityAs<Cad3DMultiline>(e));
            break;
        case kCad3DLineString:
            addRun(EntityAs<Cad3DLineString>(e));
            break;
        case kCadComplex:
            DrawComplex(*EntityAs<CadComplex>(e));
            break;
        case kCadText:
        case kCadAttribute:
        case kCadMText:
        case kCadMultiLeaderText:
        case kCadAttributeDefinition:
            DrawText(e);
            break;
        case kCadInsert:
        case kCadDimension:
            DrawInsert(e, depth);
            break;
        case kCadSpline:
        case kCadHatch:
        case kCadLeader:
        case kCadMultiLeader:
        case kCadMultilineElements:
        case kCadBSpline:
        case kCadBSplineSurface:
            DrawPathSet(*EntityAs<CadPathSet>(e));
            break;
        case kCadCell:
            DrawCell(*EntityAs<CadCell>(e), depth);
            break;
        default:
            break;
    }
}

void CadShapeBuilder::DrawCurve(const CadEntity* e) {
    CadArc arc;
    const CadAxes* axes = nullptr;
    double z = GraphicOf(e)->elevation;
    bool partial = false;
    if (const auto* c = EntityAs<CadFlatCircle>(e)) {
        arc = {0, 2 * kPi, 0, c->radius, c->radius, c->centre};
    } else if (const auto* c = EntityAs<Cad3DCircle>(e)) {
        arc = {0, 2 * kPi, 0, c->radius, c->radius, {c->centre.x, c->centre.y}};
        axes = &c->axes, z = c->centre.z;
    } else if (const auto* a = EntityAs<CadFlatArc>(e)) {
        arc = {a->startAngle, a->endAngle, a->rotation, a->radius, a->radius, a->centre};
        partial = true;
    } else if (const auto* a = EntityAs<Cad3DArc>(e)) {
        arc = {a->startAngle, a->endAngle, a->rotation,
               a->radius,     a->radius,   {a->centre.x, a->centre.y}};
        axes = &a->axes, z = a->centre.z, partial = true;
    } else if (const auto* f = EntityAs<CadFlatEllipse>(e)) {
        partial = e->kind == kCadFlatEllipticalArc;
        arc = {partial ? f->startParameter : 0,
               partial ? f->endParameter : 2 * kPi,
               f->rotation,
               f->majorRadius,
               f->minorRadius,
               f->centre};
    } else if (const auto* f = EntityAs<Cad3DEllipse>(e)) {
        partial = e->kind == kCad3DEllipticalArc;
        arc = {partial ? f->startParameter : 0,
               partial ? f->endParameter : 2 * kPi,
               f->rotation,
               f->majorRadius,
               f->minorRadius,
               {f->centre.x, f->centre.y}};
        axes = &f->axes, z = f->centre.z;
    }
    // DGN arcs run from start to end whichever way that is; the others run
    // counter-clockwise.
    if (partial && !dgn_ && arc.end < arc.start) {
        arc.end += 2 * kPi;
    }
    TraceArc(arc, 1, [&](double x, double y) { AddInPlane(x, y, z, axes); });
}

void CadShapeBuilder::DrawPolyline(const CadEntity* e) {
    const CadAxes* axes = nullptr;
    int32_t flags = 0;
    double elevation = GraphicOf(e)->elevation;
    if (const auto* flat = EntityAs<CadFlatPolyline>(e)) {
        flags = flat->flags;
    } else if (const auto* solid = EntityAs<Cad3DPolyline>(e)) {
        flags = solid->flags;
        axes = &solid->axes;
    }
    if ((flags & kPolyface) != 0) {
        DrawPolyface(e, axes);
        return;
    }
    std::vector<PlaneVertex> vertices;
    for (const CadEntity* v = e->next; v != nullptr && v->kind != kCadEndSequence && Spend();
         v = v->next) {
        if (const auto* flat = EntityAs<CadFlatVertex>(v)) {
            if ((flat->flags & kVertexIsFramePoint) == 0) {
                vertices.push_back({flat->position.x, flat->position.y, elevation, flat->bulge});
            }
        } else if (const auto* solid = EntityAs<Cad3DVertex>(v)) {
            if ((solid->flags & kVertexIsFramePoint) == 0) {
                vertices.push_back(
                    {solid->position.x, solid->position.y, solid->position.z, solid->bulge});
            }
        } else if (v->kind != kCadFaceRecord) {
            break;
        }
    }
    AddBulgedRun(vertices.data(), vertices.size(), (flags & kPolylineClosed) != 0, axes,
                 [](const PlaneVertex& p) { return p.z; });
}

// A polyface draws each face from its four vertex numbers and back to the
// first; a negative number is a hidden edge that ends the part there.
void CadShapeBuilder::DrawPolyface(const CadEntity* e, const CadAxes* axes) {
    const double elevation = GraphicOf(e)->elevation;
    std::vector<CadPoint3> table;
    const auto addVertex = [&](int number) {
        if (number >= 1 && number <= kPolyfaceIndexLimit &&
            static_cast<std::size_t>(number) <= table.size()) {
            const CadPoint3& p = table[static_cast<std::size_t>(number) - 1];
            AddInPlane(p.x, p.y, p.z, axes);
        }
    };
    for (const CadEntity* v = e->next; v != nullptr && v->kind != kCadEndSequence && Spend();
         v = v->next) {
        if (const auto* flat = EntityAs<CadFlatVertex>(v)) {
            if ((flat->flags & kVertexIsFramePoint) == 0 &&
                table.size() < static_cast<std::size_t>(kPolyfaceVertexLimit)) {
                table.push_back({flat->position.x, flat->position.y, elevation});
            }
        } else if (const auto* solid = EntityAs<Cad3DVertex>(v)) {
            if ((solid->flags & kVertexIsFramePoint) == 0 &&
                table.size() < static_cast<std::size_t>(kPolyfaceVertexLimit)) {
                table.push_back(solid->position);
            }
        } else if (const auto* face = EntityAs<CadFaceRecord>(v)) {
            // Each face is a part of its own, so faces are not joined by
            // edges that the drawing does not have.
            StartPart();
            const int order[] = {face->index[0], face->index[1], face->index[2], face->index[3],
                                 face->index[0]};
            for (int number : order) {
                if (number > 0) {
                    addVertex(number);
                } else if (number < 0 && number != INT32_MIN) {
                    if (points_.size() > partStarts_.back()) {
                        addVertex(-number);
                    }
                    StartPart();
                }
            }
        } else {
            break;
        }
    }
}

void CadShapeBuilder::DrawLwPolyline(const CadEntity* e) {
    const CadBulgeVertex* v = nullptr;
    int32_t count = 0;
    bool closed = false;
    const CadAxes* axes = nullptr;
    if (const auto* flat = EntityAs<CadFlatLwPolyline>(e)) {
        v = flat->vertices, count = flat->vertexCount, closed = flat->closed != 0;
    } else if (const auto* solid = EntityAs<Cad3DLwPolyline>(e)) {
        v = solid->vertices, count = solid->vertexCount, closed = solid->closed != 0;
        axes = &solid->axes;
    }
    if (v == nullptr || count <= 0) {
        return;
    }
    const double z = GraphicOf(e)->elevation;
    AddBulgedRun(v, static_cast<std::size_t>(count), closed, axes,
                 [z](const CadBulgeVertex&) { return z; });
}

// A text is a line along its baseline, as long as its characters are wide
// (half the line height each), placed by its justification.
void CadShapeBuilder::DrawText(const CadEntity* e) {
    const double z = GraphicOf(e)->elevation;
    const auto map = [&](const CadPoint2& p) { return Map(p.x, p.y, z); };
    double height = 0;
    double rotation = 0;
    std::string text;
    const CadTextRecord* record = EntityAs<CadTextRecord>(e);
    const CadAttribute* attribute = EntityAs<CadAttribute>(e);
    const CadMText* mtext = EntityAs<CadMText>(e);
    if (record != nullptr) {
        height = record->height, rotation = record->rotation, text = record->text;
    } else if (attribute != nullptr) {
        if ((attribute->flags & 1) != 0) {
            return;
        }
        height = attribute->height, rotation = attribute->rotation;
        text = TextOfAttribute(*attribute);
    } else if (mtext != nullptr) {
        height = mtext->height, rotation = mtext->rotation, text = mtext->text;
    } else {
        return;
    }
    const double lineHeight = height * 1.5 * (transform_.depth > 0 ? transform_.yScale : 1);
    const double r = rotation + (transform_.depth > 0 ? transform_.rotation : 0);
    const double length = static_cast<double>(CharacterCount(text.c_str())) * lineHeight * 0.5;
    const CadPoint2 d{std::cos(r), std::sin(r)};
    const CadPoint2 down{std::sin(r), -std::cos(r)};
    const auto along = [&](const CadPoint2& p, double k) {
        AddMapped(p.x + k * d.x, p.y + k * d.y);
    };
    if (mtext != nullptr) {
        double drop = 0;
        if (mtext->attachment >= 1 && mtext->attachment <= 3) {
            drop = lineHeight;
        } else if (mtext->attachment >= 4 && mtext->attachment <= 6) {
            drop = lineHeight / 2;
        }
        CadPoint2 start = map(mtext->insertion);
        start = {start.x + drop * down.x, start.y + drop * down.y};
        along(start, 0);
        along(start, length);
        return;
    }
    const int horizontal =
        record != nullptr ? record->horizontalJustification : attribute->horizontalJustification;
    const int vertical =
        record != nullptr ? record->verticalJustification : attribute->verticalJustification;
    const CadPoint2 insertion = record != nullptr ? record->insertion : attribute->position;
    const CadPoint2 alignment = record != nullptr ? record->alignment : attribute->alignment;
    double k = vertical == 3 ? 1 : vertical == 2 ? 0.3 : 0;
    if (horizontal == 4) {
        k = 0.3;
    }
    CadPoint2 p = map(alignment);
    p = {p.x + k * lineHeight * down.x, p.y + k * lineHeight * down.y};
    switch (horizontal) {
        case 2:
            along(p, 0);
            along(p, -length);
            break;
        case 1:
        case 4:
            along(p, 0);
            along(p, -length / 2);
            along(p, length / 2);
            break;
        default: {
            const CadPoint2 start = map(insertion);
            along(start, 0);
            along(start, length);
            break;
        }
    }
}

void CadShapeBuilder::DrawInsert(const CadEntity* e, int depth) {
    const auto& insert = *EntityAs<CadInsert>(e);
    if (featureKind_ == kCadTexts && insert.attributesFollow) {
        ForEachFollowingAttribute(e, [&](const CadAttribute& attribute) {
            StartPart();
            DrawText(&attribute);
        });
    }
    const CadBlock* block = drawing_.Block(insert.block);
    if (block == nullptr || depth >= kCadMaxNesting ||
        std::find(activeBlocks_.begin(), activeBlocks_.end(), insert.block) !=
            activeBlocks_.end()) {
        return;
    }
    const double c = std::cos(insert.rotation);
    const double s = std::sin(insert.rotation);
    const CadPoint3& scale = insert.scale;
    CadMatrix3 m{{{c * scale.x, -s * scale.y, 0}, {s * scale.x, c * scale.y, 0}, {0, 0, scale.z}}};
    CadPoint3 base = block->base;
    TransformInPlace(m, base);
    CadPoint3 t{insert.insertion.x - base.x, insert.insertion.y - base.y,
                insert.insertion.z - base.z};
    const bool byAxes = PlacedByItsAxes(insert, drawing_.Is3D());
    const CadMatrix3 toWorld = Transpose(PlaneMatrix(insert.axes));
    if (byAxes) {
        m = Multiply(toWorld, m);
        TransformInPlace(toWorld, t);
    }
    const Transform saved = transform_;
    if (saved.depth == 0) {
        transform_.matrix = m;
        transform_.translation = t;
        transform_.rotation = insert.rotation;
        transform_.yScale = scale.y;
    } else {
        transform_.matrix = Multiply(saved.matrix, m);
        TransformInPlace(saved.matrix, t);
        transform_.translation = {t.x + saved.translation.x, t.y + saved.translation.y,
                                  t.z + saved.translation.z};
        transform_.rotation =
            byAxes ? std::atan2(transform_.matrix.row[1].x, transform_.matrix.row[0].x)
                   : saved.rotation + insert.rotation;
        transform_.yScale = saved.yScale * scale.y;
    }
    transform_.depth = saved.depth + 1;
    const CadPoint3 origin = transform_.translation;
    const int rows = std::max(1, insert.rowCount);
    const int columns = std::max(1, insert.columnCount);
    // The copies of an array are shifted along the world's x and y; in a
    // drawing read whole along the insert's own rotated axes, as drawing
    // programs place them.
    const auto shiftOf = [&](int column, int row) {
        CadPoint3 shift{column * insert.columnSpacing, row * insert.rowSpacing, 0};
        if (!drawing_.readWhole) {
            return shift;
        }
        shift = {c * shift.x - s * shift.y, s * shift.x + c * shift.y, 0};
        if (byAxes) {
            TransformInPlace(toWorld, shift);
        }
        if (saved.depth > 0) {
            TransformInPlace(saved.matrix, shift);
        }
        return shift;
    };
    activeBlocks_.push_back(insert.block);
    for (int row = 0; row < rows && !exhausted_; ++row) {
        for (int column = 0; column < columns && Spend(); ++column) {
            const CadPoint3 shift = shiftOf(column, row);
            transform_.translation = {origin.x + shift.x, origin.y + shift.y, origin.z + shift.z};
            for (const CadEntity* member = block->next;
                 member != nullptr && member->kind != kCadEndBlock && Spend();
                 member = member->next) {
                DrawComponent(member, depth + 1);
            }
        }
    }
    activeBlocks_.pop_back();
    transform_ = saved;
}

void CadShapeBuilder::DrawCell(const CadCell& cell, int depth) {
    if (depth >= kCadMaxNesting) {
        return;
    }
    for (const CadEntity* c = cell.firstComponent; c != nullptr && Spend(); c = c->next) {
        DrawComponent(c, depth + 1);
    }
}

// Each path is a part of its own; its points are in world coordinates.
void CadShapeBuilder::DrawPathSet(const CadPathSet& paths) {
    if (paths.points == nullptr || paths.partStarts == nullptr) {
        return;
    }
    Reserve(static_cast<std::size_t>(std::max(paths.pointCount, 0)));
    for (int32_t part = 0; part < paths.partCount && Spend(); ++part) {
        const int32_t from = std::clamp(paths.partStarts[part], 0, paths.pointCount);
        const int32_t to = part + 1 < paths.partCount
                               ? std::clamp(paths.partStarts[part + 1], from, paths.pointCount)
                               : paths.pointCount;
        if (part > 0) {
            StartPart();
        }
        for (int32_t i = from; i < to; ++i) {
            Add(paths.points[i].x, paths.points[i].y, paths.points[i].z);
        }
    }
}

// Each component is a part of its own; a drawing read whole joins them into
// one line, or one ring for a complex shape.
void CadShapeBuilder::DrawComplex(const CadComplex& complex) {
    const bool joined = drawing_.readWhole;
    if (joined) {
        StartPart();
    }
    for (const CadEntity* c = complex.firstComponent; c != nullptr && Spend(); c = c->next) {
        switch (c->kind) {
            case kCadFlatLine:
            case kCad3DLine:
            case kCadFlatCircle:
            case kCad3DCircle:
            case kCadFlatFullEllipse:
            case kCad3DFullEllipse:
            case kCadFlatArc:
            case kCad3DArc:
            case kCadFlatEllipticalArc:
            case kCad3DEllipticalArc:
            case kCadFlatMultiline:
            case kCad3DMultiline:
            case kCadFlatLineString:
            case kCad3DLineString:
                if (!joined) {
                    StartPart();
                }
                DrawGeometry(c, 0);
                break;
            default:
                break;
        }
    }
}

}  // namespace draftsrc
