/*
 * Implements rectangle tests, point extents and multi-part shape storage. A multi-part shape keeps
 * all its points in one array and marks each part by the index of its first point. Z values and
 * measures are parallel arrays, as long as the points while enabled and empty otherwise, and every
 * change to the points resizes them. MakeShapeOfType builds an empty shape from a type code.
 */
#include "plugins/framework/Shapes.h"

#include <algorithm>

ERectangle EPoint::GetExtent() const {
    return {x, y, x, y};
}

// Edges count, so rectangles that share only a side intersect.
bool ERectangle::Intersects(const ERectangle& other) const {
    return minX <= other.maxX && other.minX <= maxX && minY <= other.maxY && other.minY <= maxY;
}

bool ERectangle::Contains(const EPoint& point) const {
    return point.x >= minX && point.x <= maxX && point.y >= minY && point.y <= maxY;
}

void ERectangle::Union(const ERectangle& other) {
    // When IsZero holds, this rectangle is replaced by the other rather than widened.
    if (IsZero()) {
        *this = other;
        return;
    }
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

void ERectangle::Inflate(double dx, double dy) {
    minX -= dx;
    minY -= dy;
    maxX += dx;
    maxY += dy;
}

bool EMultiShape::PartStarts(long pointCount, const long* partCounts, long partCount,
                             std::vector<long>& starts) {
    // Rejects negative or too large counts, more parts than points, and a missing count array when
    // parts are expected.
    if (pointCount < 0 || pointCount > kMaxPoints || partCount < 0 || partCount > pointCount ||
        (partCount > 0 && !partCounts))
        return false;
    starts.reserve(static_cast<std::size_t>(partCount));
    long total = 0;
    for (long part = 0; part < partCount; ++part) {
        // Each part must fit in the points not yet assigned, which also keeps the running total
        // from passing the point count.
        if (partCounts[part] < 0 || partCounts[part] > pointCount - total)
            return false;
        starts.push_back(total);
        total += partCounts[part];
    }
    // Counts {2,3} with 5 points give starts {0,2}; counts whose sum differs from the point count
    // fail.
    return total == pointCount;
}

bool EMultiShape::AllocatePoints(long pointCount, const long* partCounts, long partCount) {
    // The shape is emptied first, so a failed call leaves it empty rather than half filled.
    SetEmpty();
    std::vector<long> starts;
    if (!PartStarts(pointCount, partCounts, partCount, starts))
        return false;
    m_points.resize(static_cast<std::size_t>(pointCount));
    m_partStarts = std::move(starts);
    SizeZAndMeasures();
    return true;
}

bool EMultiShape::TakePoints(std::vector<EVertex>& points, const long* partCounts, long partCount) {
    SetEmpty();
    std::vector<long> starts;
    if (!PartStarts(static_cast<long>(points.size()), partCounts, partCount, starts))
        return false;
    // The swap takes the caller's points without copying them.
    m_points.swap(points);  // `points` now holds the former storage, emptied by SetEmpty
    m_partStarts = std::move(starts);
    SizeZAndMeasures();
    return true;
}

void EMultiShape::AddPart(std::span<const EVertex> points) {
    // The new part starts at the current point count, so parts follow one another in the array.
    m_partStarts.push_back(GetNumPoints());
    m_points.insert(m_points.end(), points.begin(), points.end());
    SizeZAndMeasures();
}

void EMultiShape::SetEmpty() {
    m_points.clear();
    m_partStarts.clear();
    m_z.clear();
    m_measures.clear();
}

void EMultiShape::SetHasZ(bool hasZ) {
    m_hasZ = hasZ;
    SizeZAndMeasures();
}

void EMultiShape::SetHasMeasures(bool hasMeasures) {
    m_hasMeasures = hasMeasures;
    SizeZAndMeasures();
}

void EMultiShape::SizeZAndMeasures() {
    m_z.resize(m_hasZ ? m_points.size() : 0);
    m_measures.resize(m_hasMeasures ? m_points.size() : 0);
}

ERectangle EMultiShape::GetExtent() const {
    if (m_points.empty())
        return {};
    ERectangle extent(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
    for (const EVertex& p : m_points) {
        extent.minX = std::min(extent.minX, p.x);
        extent.minY = std::min(extent.minY, p.y);
        extent.maxX = std::max(extent.maxX, p.x);
        extent.maxY = std::max(extent.maxY, p.y);
    }
    return extent;
}

long EMultiShape::GetPartStart(long part) const {
    if (part < 0 || part >= GetNumParts())
        return -1;
    return m_partStarts[static_cast<std::size_t>(part)];
}

long EMultiShape::GetPartSize(long part) const {
    if (part < 0 || part >= GetNumParts())
        return 0;
    // The last part runs to the end of the points: with starts {0,2} and 5 points, part 1 has 3
    // points.
    long end = part + 1 < GetNumParts() ? m_partStarts[static_cast<std::size_t>(part) + 1]
                                        : GetNumPoints();
    return end - GetPartStart(part);
}

std::unique_ptr<EShape> MakeShapeOfType(int shapeType) {
    switch (shapeType) {
        case EShape::kPoint:
            return std::make_unique<EPoint>();
        // Both 2 and kLine give an ELine, and any code not listed gives null.
        case 2:
        case EShape::kLine:
            return std::make_unique<ELine>();
        case EShape::kPolygon:
            return std::make_unique<EPolygon>();
        case EShape::kMultiPoint:
            return std::make_unique<EMultiPoint>();
        default:
            return nullptr;
    }
}
