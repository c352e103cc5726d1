// Shapes handed between the framework, the plug-ins and their callers.
#pragma once

#include <memory>
#include <span>
#include <vector>

class ERectangle;

class EShape {
  public:
    // Shape type codes.
    enum Type { kNil = -1, kPoint = 1, kLine = 3, kRectangle = 4, kPolygon = 5, kMultiPoint = 8 };

    virtual ~EShape() = default;
    virtual int GetShapeType() const = 0;
    virtual std::unique_ptr<EShape> Clone() const = 0;
    virtual bool IsEmpty() const = 0;
    // The bounding rectangle; an empty shape gives an empty rectangle.
    virtual ERectangle GetExtent() const = 0;
};

class EPoint : public EShape {
  public:
    EPoint() = default;
    EPoint(double x, double y) : x(x), y(y) {}

    int GetShapeType() const override { return kPoint; }
    std::unique_ptr<EShape> Clone() const override { return std::make_unique<EPoint>(*this); }
    bool IsEmpty() const override { return false; }
    ERectangle GetExtent() const override;

    bool operator==(const EPoint& other) const { return x == other.x && y == other.y; }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double m = 0.0;
};

// An axis-aligned rectangle (min x, min y, max x, max y). All zero is the
// empty rectangle; a rectangle is empty when it has no area and no point.
class ERectangle : public EShape {
  public:
    ERectangle() = default;
    ERectangle(double minX, double minY, double maxX, double maxY)
        : minX(minX), minY(minY), maxX(maxX), maxY(maxY) {}

    int GetShapeType() const override { return kRectangle; }
    std::unique_ptr<EShape> Clone() const override { return std::make_unique<ERectangle>(*this); }
    bool IsEmpty() const override { return minX > maxX || minY > maxY || IsZero(); }
    ERectangle GetExtent() const override { return *this; }

    bool IsZero() const { return minX == 0 && minY == 0 && maxX == 0 && maxY == 0; }
    double Width() const { return maxX - minX; }
    double Height() const { return maxY - minY; }
    EPoint Center() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
    // Touching edges count as intersecting.
    bool Intersects(const ERectangle& other) const;
    bool Contains(const EPoint& point) const;
    // Grows to cover `other`; an empty rectangle takes `other` as it is.
    void Union(const ERectangle& other);
    void Inflate(double dx, double dy);

    bool operator==(const ERectangle& other) const {
        return minX == other.minX && minY == other.minY && maxX == other.maxX && maxY == other.maxY;
    }

    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// One point of a line, polygon or multipoint: x and y only. A shape's z and
// measure values, when it has them, are kept beside its points, so shapes
// without them (most) take 16 bytes a point.
struct EVertex {
    double x = 0.0;
    double y = 0.0;

    bool operator==(const EVertex& other) const = default;
};

// Shapes made of parts of points: lines, polygons and multipoints. Z and
// measure values are optional and, when present, run beside the points:
// GetZ() and GetMeasures() hold one value per point while HasZ() and
// HasMeasures() are set, and nothing otherwise.
class EMultiShape : public EShape {
  public:
    static constexpr long kMaxPoints = 1L << 26;

    // Sizes the shape for `pointCount` points in `partCount` parts of the given
    // sizes; the points are then written through GetPoints(). Fails (and
    // leaves the shape empty) when the counts do not add up or are too large.
    bool AllocatePoints(long pointCount, const long* partCounts, long partCount);
    // Takes `points` over as the shape's own, in parts of the given sizes,
    // without copying them; `points` gets the shape's former storage back,
    // emptied, so that a caller filling shape after shape reuses memory
    // instead of asking the system for more. Z and measures, if the shape has
    // them, become 0. Fails as AllocatePoints does, leaving `points` as it was.
    bool TakePoints(std::vector<EVertex>& points, const long* partCounts, long partCount);
    // Appends a part made of the given points (z and measures 0).
    void AddPart(std::span<const EVertex> points);
    void SetEmpty();

    bool IsEmpty() const override { return m_points.empty(); }
    ERectangle GetExtent() const override;

    long GetNumPoints() const { return static_cast<long>(m_points.size()); }
    long GetNumParts() const { return static_cast<long>(m_partStarts.size()); }
    long GetPartStart(long part) const;
    long GetPartSize(long part) const;
    std::vector<EVertex>& GetPoints() { return m_points; }
    const std::vector<EVertex>& GetPoints() const { return m_points; }
    std::vector<double>& GetZ() { return m_z; }
    const std::vector<double>& GetZ() const { return m_z; }
    std::vector<double>& GetMeasures() { return m_measures; }
    const std::vector<double>& GetMeasures() const { return m_measures; }

    bool HasZ() const { return m_hasZ; }
    bool HasMeasures() const { return m_hasMeasures; }
    // Turning z or measures on gives every point a 0; turning them off drops
    // the values.
    void SetHasZ(bool hasZ);
    void SetHasMeasures(bool hasMeasures);

  protected:
    // The part starts for the given part sizes; false when they do not add
    // up to pointCount or the counts are out of range.
    static bool PartStarts(long pointCount, const long* partCounts, long partCount,
                           std::vector<long>& starts);
    // Gives z and measures (those the shape has) one value per point; the
    // values there are stay, new ones are 0.
    void SizeZAndMeasures();

    std::vector<EVertex> m_points;
    std::vector<long> m_partStarts;
    std::vector<double> m_z;
    std::vector<double> m_measures;
    bool m_hasZ = false;
    bool m_hasMeasures = false;
};

class ELine : public EMultiShape {
  public:
    int GetShapeType() const override { return kLine; }
    std::unique_ptr<EShape> Clone() const override { return std::make_unique<ELine>(*this); }
};

class EPolygon : public EMultiShape {
  public:
    int GetShapeType() const override { return kPolygon; }
    std::unique_ptr<EShape> Clone() const override { return std::make_unique<EPolygon>(*this); }
};

class EMultiPoint : public EMultiShape {
  public:
    int GetShapeType() const override { return kMultiPoint; }
    std::unique_ptr<EShape> Clone() const override { return std::make_unique<EMultiPoint>(*this); }
};

// The shape that stands for "no shape" (type -1).
class ENilShape : public EShape {
  public:
    int GetShapeType() const override { return kNil; }
    std::unique_ptr<EShape> Clone() const override { return std::make_unique<ENilShape>(); }
    bool IsEmpty() const override { return true; }
    ERectangle GetExtent() const override { return {}; }
};

// A new empty shape of a table's shape type (1 point, 3 line, 5 polygon,
// 8 multipoint); null for any other type.
std::unique_ptr<EShape> MakeShapeOfType(int shapeType);
