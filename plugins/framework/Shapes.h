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

// Shapes made of parts of points: lines, polygons and multipoints. Z and
// measure values are optional and, when present, run beside the points.
class EMultiShape : public EShape {
  public:
    static constexpr long kMaxPoints = 1L << 26;

    // Sizes the shape for `pointCount` points in `partCount` parts of the given
    // sizes; the points are then written through GetPoints(). Fails (and
    // leaves the shape empty) when the counts do not add up or are too large.
    bool AllocatePoints(long pointCount, const long* partCounts, long partCount);
    // Sizes the shape as AllocatePoints does and sets its points from
    // anything with x and y, in one pass; z and measures are 0.
    template <class XY>
    bool AssignPoints(std::span<const XY> points, const long* partCounts, long partCount) {
        SetEmpty();
        const auto pointCount = static_cast<long>(points.size());
        std::vector<long> starts;
        if (!PartStarts(pointCount, partCounts, partCount, starts))
            return false;
        // Each point is written once, not cleared first and then overwritten.
        m_points.reserve(points.size());
        for (const XY& p : points)
            m_points.emplace_back(p.x, p.y);
        m_partStarts = std::move(starts);
        return true;
    }
    // Appends a part made of the given points.
    void AddPart(std::span<const EPoint> points);
    void SetEmpty();

    bool IsEmpty() const override { return m_points.empty(); }
    ERectangle GetExtent() const override;

    long GetNumPoints() const { return static_cast<long>(m_points.size()); }
    long GetNumParts() const { return static_cast<long>(m_partStarts.size()); }
    long GetPartStart(long part) const;
    long GetPartSize(long part) const;
    std::vector<EPoint>& GetPoints() { return m_points; }
    const std::vector<EPoint>& GetPoints() const { return m_points; }

    bool HasZ() const { return m_hasZ; }
    bool HasMeasures() const { return m_hasMeasures; }
    void SetHasZ(bool hasZ) { m_hasZ = hasZ; }
    void SetHasMeasures(bool hasMeasures) { m_hasMeasures = hasMeasures; }

  protected:
    // The part starts for the given part sizes; false when they do not add
    // up to pointCount or the counts are out of range.
    static bool PartStarts(long pointCount, const long* partCounts, long partCount,
                           std::vector<long>& starts);

    std::vector<EPoint> m_points;
    std::vector<long> m_partStarts;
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
