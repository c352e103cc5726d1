#include "plugins/draftsrc/model/CadDimensionBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace draftsrc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kBlockAnonymous = 1;
constexpr int16_t kCentred = 1;  // text justification: centred on the alignment point
constexpr int16_t kMiddle = 2;

struct Vec {
    double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double k) {
    return {a.x * k, a.y * k};
}
double DotOf(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}
double Length(Vec a) {
    return std::hypot(a.x, a.y);
}
// The unit vector along a, or none (0, 0) for a zero vector.
Vec Unit(Vec a) {
    const double length = Length(a);
    return length > 0 ? a * (1 / length) : Vec{};
}
Vec AtAngle(double angle) {
    return {std::cos(angle), std::sin(angle)};
}
// The angle in [0, 2 pi).
double Turn(double angle) {
    const double turned = std::fmod(angle, 2 * kPi);
    return turned < 0 ? turned + 2 * kPi : turned;
}

std::string Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), value);
    return text;
}

// Writes the records of one dimension's block in the dimension's plane.
class DimensionPen {
  public:
    DimensionPen(DrawingArena& arena, const CadDimension& dimension)
        : arena_(arena),
          dimension_(dimension),
          plane_(MatrixFromAxes(dimension.axes.x, dimension.axes.y)),
          z_(ToAxes(dimension.definition, plane_).z) {}

    // A point of the dimension in its plane.
    Vec In(const CadPoint3& world) const {
        const CadPoint3 p = ToAxes(world, plane_);
        return {p.x, p.y};
    }

    // Nothing for a line of no length (a dimension of coincident points).
    void Line(Vec from, Vec to) {
        if (from.x == to.x && from.y == to.y) {
            return;
        }
        auto* line = Next<CadFlatLine>(kCadFlatLine);
        line->start = {from.x, from.y};
        line->end = {to.x, to.y};
    }

    // From the origin (less the offset) along to the foot, then past it.
    void ExtensionLine(Vec origin, Vec foot) {
        const Vec along = Unit(foot - origin);
        if (Length(along) == 0) {
            return;
        }
        const CadDimensionStyle& style = dimension_.style;
        Line(origin + along * style.extensionOffset, foot + along * style.extensionBeyond);
    }

    // A filled arrow head with its tip at `tip`, pointing along `direction`.
    void Arrow(Vec tip, Vec direction) {
        const Vec along = Unit(direction);
        const double size = dimension_.style.arrowSize;
        if (Length(along) == 0 || !(size > 0)) {
            return;
        }
        const Vec back = tip - along * size;
        const Vec side = Vec{-along.y, along.x} * (size / 6);
        auto* solid = Next<CadFlatCorners>(kCadFlatSolid);
        const Vec corners[4] = {tip, back + side, back - side, back - side};
        for (int i = 0; i < 4; ++i) {
            solid->corner[i] = {corners[i].x, corners[i].y};
        }
    }

    // Counter-clockwise from start to end (radians).
    void Arc(Vec centre, double radius, double start, double end) {
        auto* arc = Next<CadFlatArc>(kCadFlatArc);
        arc->centre = {centre.x, centre.y};
        arc->radius = radius;
        arc->startAngle = start;
        arc->endAngle = end;
    }

    // The dimension's text, or the measurement it stands for.
    void Text(double rotation, const std::string& measurement) {
        std::string text = dimension_.text != nullptr ? dimension_.text : "";
        if (text.empty()) {
            text = measurement;
        } else if (const std::size_t at = text.find("<>"); at != std::string::npos) {
            text.replace(at, 2, measurement);
        }
        if (text.empty() || text == " " || !(dimension_.style.textHeight > 0)) {
            return;  // a single space hides the text
        }
        auto* record = Next<CadTextRecord>(kCadText);
        const Vec at = In(dimension_.textMiddle);
        record->insertion = record->alignment = {at.x, at.y};
        record->height = dimension_.style.textHeight;
        record->rotation = rotation;
        record->text = arena_.CopyString(text);
        record->horizontalJustification = kCentred;
        record->verticalJustification = kMiddle;
    }

    std::string LengthText(double value) const { return Number(value, dimension_.style.decimals); }

    // The first record drawn (null when none) and the last.
    CadEntity* First() const { return first_; }
    CadEntity* Last() const { return last_; }

  private:
    template <class T>
    T* Next(int32_t kind) {
        T* record = arena_.New<T>();
        static_cast<CadGraphic&>(*record) = static_cast<const CadGraphic&>(dimension_);
        record->kind = kind;
        record->next = nullptr;
        record->elevation = z_;
        record->thickness = 0;
        record->extra = nullptr;
        (last_ != nullptr ? last_->next : first_) = record;
        last_ = record;
        return record;
    }

    DrawingArena& arena_;
    const CadDimension& dimension_;
    CadMatrix3 plane_;
    double z_;
    CadEntity* first_ = nullptr;
    CadEntity* last_ = nullptr;
};

// Rotated (along the dimension's angle) or aligned (along its origins).
void DrawLinear(DimensionPen& pen, const CadDimension& d) {
    const Vec through = pen.In(d.definition);
    const Vec first = pen.In(d.first);
    const Vec second = pen.In(d.second);
    Vec along = d.type == kCadDimensionAligned ? Unit(second - first) : AtAngle(d.angle);
    if (Length(along) == 0) {
        along = {1, 0};
    }
    const Vec firstFoot = through + along * DotOf(first - through, along);
    const Vec secondFoot = through + along * DotOf(second - through, along);
    pen.Line(firstFoot, secondFoot);
    pen.ExtensionLine(first, firstFoot);
    pen.ExtensionLine(second, secondFoot);
    pen.Arrow(firstFoot, firstFoot - secondFoot);
    pen.Arrow(secondFoot, secondFoot - firstFoot);
    const double measured = d.measurement >= 0 ? d.measurement : Length(secondFoot - firstFoot);
    pen.Text(std::atan2(along.y, along.x), pen.LengthText(measured));
}

void DrawRadial(DimensionPen& pen, const CadDimension& d) {
    const Vec far = pen.In(d.definition);
    const Vec onCurve = pen.In(d.onCurve);
    pen.Line(far, onCurve);
    pen.Arrow(onCurve, onCurve - far);
    if (d.type == kCadDimensionDiameter) {
        pen.Arrow(far, far - onCurve);
    }
    const double measured = d.measurement >= 0 ? d.measurement : Length(onCurve - far);
    const Vec along = onCurve - far;
    pen.Text(std::atan2(along.y, along.x),
             (d.type == kCadDimensionDiameter ? "\u00D8" : "R") + pen.LengthText(measured));
}

// A leg of an angle: its direction from the vertex and the points that
// define it, at these distances along it.
struct Leg {
    Vec along;
    double near = 0, far = 0;
};

// The leg pointing the other way.
Leg Reversed(const Leg& leg) {
    return {leg.along * -1, -leg.far, -leg.near};
}

// The arc of an angular dimension: from the vertex, between two legs, on the
// side the arc point lies on.
void DrawAngle(DimensionPen& pen, const CadDimension& d, Vec vertex, const Leg (&legs)[2],
               Vec arcPoint) {
    const double radius = Length(arcPoint - vertex);
    const double toArc = Turn(std::atan2(arcPoint.y - vertex.y, arcPoint.x - vertex.x));
    // Each leg or its opposite: the pair whose counter-clockwise sweep of at
    // most a half turn holds the arc point.
    for (int order = 0; order < 2; ++order) {
        for (int signs = 0; signs < 4; ++signs) {
            const Leg& a = legs[order];
            const Leg& b = legs[1 - order];
            const Leg first = (signs & 1) != 0 ? Reversed(a) : a;
            const Leg second = (signs & 2) != 0 ? Reversed(b) : b;
            const double start = Turn(std::atan2(first.along.y, first.along.x));
            const double sweep = Turn(std::atan2(second.along.y, second.along.x) - start);
            if (sweep > kPi || Turn(toArc - start) > sweep || !(radius > 0)) {
                continue;
            }
            pen.Arc(vertex, radius, start, start + sweep);
            for (const Leg* leg : {&first, &second}) {
                const Vec end = vertex + leg->along * radius;
                if (radius > leg->far) {
                    pen.ExtensionLine(vertex + leg->along * leg->far, end);
                } else if (radius < leg->near) {
                    pen.ExtensionLine(vertex + leg->along * leg->near, end);
                }
            }
            pen.Arrow(vertex + first.along * radius, {first.along.y, -first.along.x});
            pen.Arrow(vertex + second.along * radius, {-second.along.y, second.along.x});
            const double measured = d.measurement >= 0 ? d.measurement : sweep;
            pen.Text(0, Number(measured * 180 / kPi, d.style.decimals) + "\u00B0");
            return;
        }
    }
}

void DrawAngular(DimensionPen& pen, const CadDimension& d) {
    if (d.type == kCadDimensionAngular3Point) {
        const Vec vertex = pen.In(d.onCurve);
        const Vec first = pen.In(d.first) - vertex;
        const Vec second = pen.In(d.second) - vertex;
        Leg legs[2] = {{Unit(first), Length(first), Length(first)},
                       {Unit(second), Length(second), Length(second)}};
        DrawAngle(pen, d, vertex, legs, pen.In(d.definition));
        return;
    }
    // Two lines: the first from `first` to `second`, the other from the
    // definition point to `onCurve`; the vertex is where they cross.
    const Vec p = pen.In(d.first), q = pen.In(d.second);
    const Vec r = pen.In(d.definition), s = pen.In(d.onCurve);
    const Vec u = q - p, v = s - r;
    const double cross = u.x * v.y - u.y * v.x;
    if (cross == 0 || !std::isfinite(cross)) {
        return;  // parallel legs make no angle
    }
    const double t = ((r.x - p.x) * v.y - (r.y - p.y) * v.x) / cross;
    const Vec vertex = p + u * t;
    const auto leg = [&](Vec a, Vec b) {
        const Vec along = Unit(b - a);
        const double ta = DotOf(a - vertex, along), tb = DotOf(b - vertex, along);
        return Leg{along, std::min(ta, tb), std::max(ta, tb)};
    };
    Leg legs[2] = {leg(p, q), leg(r, s)};
    DrawAngle(pen, d, vertex, legs, pen.In(d.arcPoint));
}

void DrawOrdinate(DimensionPen& pen, const CadDimension& d) {
    const Vec origin = pen.In(d.definition);
    const Vec feature = pen.In(d.first);
    const Vec leaderEnd = pen.In(d.second);
    pen.Line(feature + Unit(leaderEnd - feature) * d.style.extensionOffset, leaderEnd);
    // The distance from the origin, shown without its sign.
    const double measured = d.ordinateAlongX ? feature.x - origin.x : feature.y - origin.y;
    pen.Text(0, pen.LengthText(d.measurement >= 0 ? d.measurement : std::fabs(measured)));
}

void DrawDimension(CadDrawing& drawing, CadDimension& dimension) {
    DimensionPen pen(drawing.arena, dimension);
    switch (dimension.type) {
        case kCadDimensionRotated:
        case kCadDimensionAligned:
            DrawLinear(pen, dimension);
            break;
        case kCadDimensionDiameter:
        case kCadDimensionRadius:
            DrawRadial(pen, dimension);
            break;
        case kCadDimensionAngular:
        case kCadDimensionAngular3Point:
            DrawAngular(pen, dimension);
            break;
        case kCadDimensionOrdinate:
            DrawOrdinate(pen, dimension);
            break;
        default:
            return;
    }
    auto* block = drawing.arena.New<CadBlock>();
    block->kind = kCadBlock;
    block->flags = kBlockAnonymous;
    auto* end = drawing.arena.New<CadEntity>();
    end->kind = kCadEndBlock;
    if (pen.First() != nullptr) {
        block->next = pen.First();
        pen.Last()->next = end;
    } else {
        block->next = end;
    }
    dimension.block = static_cast<int32_t>(drawing.blocks.size());
    drawing.blocks.push_back(block);
    dimension.insertion = {};
    dimension.scale = {1, 1, 1};
    dimension.rotation = 0;
}

template <class Visit>
void ForEachDimension(CadEntity* first, Visit visit) {
    for (CadEntity* e = first; e != nullptr && e->kind != kCadEndBlock; e = e->next) {
        if (e->kind == kCadDimension) {
            visit(*static_cast<CadDimension*>(e));
        }
    }
}

}  // namespace

void DrawDimensionsWithoutBlocks(CadDrawing& drawing) {
    const auto draw = [&](CadDimension& dimension) {
        if (dimension.block < 0) {
            DrawDimension(drawing, dimension);
        }
    };
    ForEachDimension(drawing.firstEntity, draw);
    const std::size_t blocks = drawing.blocks.size();  // not the ones added here
    for (std::size_t i = 0; i < blocks; ++i) {
        if (drawing.blocks[i] != nullptr) {
            ForEachDimension(drawing.blocks[i]->next, draw);
        }
    }
}

}  // namespace draftsrc
