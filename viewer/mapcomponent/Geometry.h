#pragma once

#include <QMetaType>
#include <cstdint>
#include <vector>

namespace mapcomponent {

struct Point {
    double X = 0;
    double Y = 0;
};

// A rectangle in map units; y grows upwards, so top >= bottom.
class Rectangle {
  public:
    Rectangle() = default;
    Rectangle(double left, double top, double right, double bottom);

    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    double width() const { return right - left; }
    double height() const { return top - bottom; }
    Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // An inverted rectangle holds nothing (a single point is not empty).
    bool isEmpty() const { return !(right >= left && top >= bottom); }
    static Rectangle none();

    void moveBy(double dx, double dy);
    // Scales width and height by factor, keeping the centre.
    void scaleAboutCenter(double factor);
    // Edges count as inside.
    bool contains(const Point& p) const;
    bool intersects(const Rectangle& other) const;
    // Smallest rectangle holding both; an empty rectangle is ignored.
    Rectangle united(const Rectangle& other) const;

    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

enum ShapeType : int { NullShape = 0, PointShape = 21, LineShape = 22, PolygonShape = 23 };

// A feature geometry: one or more points, lines or polygon rings. Polygon parts carry a
// shell flag (false for holes, which belong to the shell before them).
class Shape {
  public:
    Shape() = default;
    static Shape point(double x, double y);
    static Shape points(std::vector<Point> pts);
    static Shape line(std::vector<Point> pts);
    static Shape polygon(std::vector<Point> ring);
    static Shape fromRectangle(const Rectangle& r);
    // Builds a shape from flat arrays; used by the feature store.
    static Shape fromParts(int shapeType, std::vector<Point> points,
                           std::vector<std::uint32_t> partStarts, std::vector<bool> shells);

    int shapeType() const { return type_; }
    bool isEmpty() const { return points_.empty(); }

    double X() const;
    double Y() const;
    int pointCount() const { return int(points_.size()); }
    // The i-th vertex over all parts; (0, 0) when out of range.
    Point Points(int i) const;
    int partCount() const { return int(partStarts_.size()); }
    int partBegin(int part) const { return int(partStarts_[part]); }
    int partEnd(int part) const;
    bool partIsShell(int part) const { return part < int(shells_.size()) && shells_[part]; }
    const std::vector<Point>& vertices() const { return points_; }

    // Area centroid of a polygon (of its largest shell for multi-part shapes); the mean
    // vertex for other shapes.
    Point Centroid() const;
    Rectangle Extent() const;

  private:
    int type_ = NullShape;
    std::vector<Point> points_;
    std::vector<std::uint32_t> partStarts_;
    std::vector<bool> shells_;
};

}  // namespace mapcomponent

Q_DECLARE_METATYPE(mapcomponent::Shape)
