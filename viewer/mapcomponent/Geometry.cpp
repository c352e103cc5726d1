/*
 * Axis-aligned rectangles with y growing upward, and shapes stored as one point list split into
 * parts by start indices. The inverted rectangle from none() stands for nothing: united returns
 * the other side, and Extent widens it point by point. Shapes are built through fromParts, which
 * normalises part starts and shell flags so part lookups stay consistent.
 */
#include "viewer/mapcomponent/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mapcomponent {

Rectangle::Rectangle(double l, double t, double r, double b)
    : left(l), top(t), right(r), bottom(b) {}

Rectangle Rectangle::none() {
    // Left is +inf, right is -inf and so on, so a min or max with any real point replaces every
    // side.
    constexpr double inf = std::numeric_limits<double>::infinity();
    return Rectangle(inf, -inf, -inf, inf);
}

void Rectangle::moveBy(double dx, double dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

// Example: 0..4 by 0..2 with factor 2 becomes -2..6 by -1..3, and the center (2,1) stays put.
void Rectangle::scaleAboutCenter(double factor) {
    const Point c = center();
    const double hw = width() / 2 * factor;
    const double hh = height() / 2 * factor;
    left = c.X - hw;
    right = c.X + hw;
    bottom = c.Y - hh;
    top = c.Y + hh;
}

bool Rectangle::contains(const Point& p) const {
    return p.X >= left && p.X <= right && p.Y >= bottom && p.Y <= top;
}

bool Rectangle::intersects(const Rectangle& o) const {
    // Shared edges count as meeting; an inverted rectangle meets nothing.
    return !isEmpty() && !o.isEmpty() && left <= o.right && o.left <= right && bottom <= o.top &&
           o.bottom <= top;
}

Rectangle Rectangle::united(const Rectangle& o) const {
    if (isEmpty()) {
        return o;
    }
    if (o.isEmpty()) {
        return *this;
    }
    return Rectangle(std::min(left, o.left), std::max(top, o.top), std::max(right, o.right),
                     std::min(bottom, o.bottom));
}

Shape Shape::point(double x, double y) {
    return fromParts(PointShape, {{x, y}}, {0}, {true});
}

Shape Shape::points(std::vector<Point> pts) {
    std::vector<std::uint32_t> starts(pts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        starts[i] = std::uint32_t(i);
    }
    std::vector<bool> shells(pts.size(), true);
    return fromParts(PointShape, std::move(pts), std::move(starts), std::move(shells));
}

Shape Shape::line(std::vector<Point> pts) {
    return fromParts(LineShape, std::move(pts), {0}, {true});
}

Shape Shape::polygon(std::vector<Point> ring) {
    return fromParts(PolygonShape, std::move(ring), {0}, {true});
}

Shape Shape::fromRectangle(const Rectangle& r) {
    // A closed ring of five points, with the first point repeated at the end.
    return polygon({{r.left, r.bottom},
                    {r.left, r.top},
                    {r.right, r.top},
                    {r.right, r.bottom},
                    {r.left, r.bottom}});
}

Shape Shape::fromParts(int shapeType, std::vector<Point> points,
                       std::vector<std::uint32_t> partStarts, std::vector<bool> shells) {
    Shape s;
    // No points gives a default Shape, whatever the parts say.
    if (points.empty()) {
        return s;
    }
    s.type_ = shapeType;
    s.points_ = std::move(points);
    s.partStarts_ = std::move(partStarts);
    s.shells_ = std::move(shells);
    // Example: starts {3} become {0,3}, and shells {} are then padded to {true,true}, one per
    // part.
    if (s.partStarts_.empty() || s.partStarts_.front() != 0) {
        s.partStarts_.insert(s.partStarts_.begin(), 0);
    }
    s.shells_.resize(s.partStarts_.size(), true);
    return s;
}

int Shape::partEnd(int part) const {
    return part + 1 < partCount() ? int(partStarts_[part + 1]) : pointCount();
}

double Shape::X() const {
    return points_.empty() ? 0 : points_.front().X;
}

double Shape::Y() const {
    return points_.empty() ? 0 : points_.front().Y;
}

Point Shape::Points(int i) const {
    return i >= 0 && i < pointCount() ? points_[i] : Point{};
}

Point Shape::Centroid() const {
    if (points_.empty()) {
        return {};
    }
    if (type_ == PolygonShape) {
        // Centroid of the shell with the largest area, holes of that shell subtracted.
        double bestArea = -1;
        Point best{};
        for (int part = 0; part < partCount(); ++part) {
            if (!partIsShell(part)) {
                continue;
            }
            double area = 0, cx = 0, cy = 0;
            // A shell and the non-shell rings after it, up to the next shell, form one polygon. A
            // hole wound the other way subtracts its area.
            for (int ring = part; ring < partCount() && (ring == part || !partIsShell(ring));
                 ++ring) {
                // Coordinates are taken relative to the ring's first point to keep the cross
                // products small. The 3*o terms add the origin back after dividing by 3*area.
                const Point o = points_[partBegin(ring)];
                for (int i = partBegin(ring); i + 1 < partEnd(ring); ++i) {
                    const double x0 = points_[i].X - o.X, y0 = points_[i].Y - o.Y;
                    const double x1 = points_[i + 1].X - o.X, y1 = points_[i + 1].Y - o.Y;
                    const double cross = x0 * y1 - x1 * y0;
                    area += cross;
                    cx += (x0 + x1 + 3 * o.X) * cross;
                    cy += (y0 + y1 + 3 * o.Y) * cross;
                }
            }
            // area is twice the signed area and is negative for clockwise rings, so its absolute
            // value ranks shells. Example: square (0,0),(0,1),(1,1),(1,0),(0,0) gives area -2, cx
            // -3 and cy -3, so the centroid is (0.5,0.5).
            if (std::abs(area) > bestArea && area != 0) {
                bestArea = std::abs(area);
                best = {cx / (3 * area), cy / (3 * area)};
            }
        }
        if (bestArea > 0) {
            return best;
        }
    }
    // Points and lines, or polygons whose every shell has zero area, fall back to the mean of all
    // points.
    double sx = 0, sy = 0;
    for (const Point& p : points_) {
        sx += p.X;
        sy += p.Y;
    }
    return {sx / double(points_.size()), sy / double(points_.size())};
}

Rectangle Shape::Extent() const {
    Rectangle r = Rectangle::none();
    for (const Point& p : points_) {
        if (std::isnan(p.X) || std::isnan(p.Y)) {
            continue;  // a point without a place widens nothing
        }
        r.left = std::min(r.left, p.X);
        r.right = std::max(r.right, p.X);
        r.bottom = std::min(r.bottom, p.Y);
        r.top = std::max(r.top, p.Y);
    }
    // When every point was skipped, the rectangle stays inverted.
    return r;
}

}  // namespace mapcomponent
