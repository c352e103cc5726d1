#include "viewer/mapcomponent/AreaLocator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mapcomponent {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// GEOS's fast orientation filter, term for term, so that whenever it decides, both sides
// decide alike; 2 when it cannot decide.
int orientationFilter(double ax, double ay, double bx, double by, double cx, double cy) {
    const double detLeft = (ax - cx) * (by - cy);
    const double detRight = (ay - cy) * (bx - cx);
    const double det = detLeft - detRight;
    double detSum;
    if (detLeft > 0.0) {
        if (detRight <= 0.0) {
            return det < 0 ? -1 : det > 0 ? 1 : 0;
        }
        detSum = detLeft + detRight;
    } else if (detLeft < 0.0) {
        if (detRight >= 0.0) {
            return det < 0 ? -1 : det > 0 ? 1 : 0;
        }
        detSum = -detLeft - detRight;
    } else {
        return det < 0 ? -1 : det > 0 ? 1 : 0;
    }
    const double errorBound = 1e-15 * detSum;
    if (det >= errorBound || -det >= errorBound) {
        return det < 0 ? -1 : det > 0 ? 1 : 0;
    }
    return 2;
}

}  // namespace

AreaLocator::AreaLocator(GEOSContextHandle_t geos, const GEOSGeometry* area)
    : geos_(geos), minX_(kInfinity), minY_(kInfinity), maxX_(-kInfinity), maxY_(-kInfinity) {
    const int type = area != nullptr ? GEOSGeomTypeId_r(geos, area) : -1;
    const int count = type == GEOS_MULTIPOLYGON ? GEOSGetNumGeometries_r(geos, area)
                      : type == GEOS_POLYGON    ? 1
                                                : 0;
    std::vector<const GEOSCoordSequence*> rings;
    auto addRing = [&](const GEOSGeometry* ring) {
        if (const GEOSCoordSequence* sequence =
                ring ? GEOSGeom_getCoordSeq_r(geos, ring) : nullptr) {
            rings.push_back(sequence);
        }
    };
    for (int i = 0; i < count; ++i) {
        const GEOSGeometry* polygon =
            type == GEOS_POLYGON ? area : GEOSGetGeometryN_r(geos, area, i);
        addRing(GEOSGetExteriorRing_r(geos, polygon));
        const int holes = GEOSGetNumInteriorRings_r(geos, polygon);
        for (int h = 0; h < holes; ++h) {
            addRing(GEOSGetInteriorRingN_r(geos, polygon, h));
        }
    }
    readEdges(rings);
    chooseGrid();
    indexEdges();
}

// The edges of every ring, read into one array sized once.
void AreaLocator::readEdges(const std::vector<const GEOSCoordSequence*>& rings) {
    std::size_t edgeCount = 0, longest = 0;
    std::vector<unsigned int> sizes(rings.size(), 0);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (!GEOSCoordSeq_getSize_r(geos_, rings[r], &sizes[r]) || sizes[r] < 2) {
            sizes[r] = 0;
            continue;
        }
        edgeCount += sizes[r] - 1;
        longest = std::max<std::size_t>(longest, sizes[r]);
    }
    edges_.reserve(edgeCount);
    std::vector<double> xy(2 * longest);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const unsigned int size = sizes[r];
        if (size == 0 || !GEOSCoordSeq_copyToBuffer_r(geos_, rings[r], xy.data(), 0, 0)) {
            continue;
        }
        for (unsigned int i = 0; i < size; ++i) {
            minX_ = std::min(minX_, xy[2 * i]);
            maxX_ = std::max(maxX_, xy[2 * i]);
            minY_ = std::min(minY_, xy[2 * i + 1]);
            maxY_ = std::max(maxY_, xy[2 * i + 1]);
        }
        for (unsigned int i = 1; i < size; ++i) {
            edges_.push_back({xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1]});
        }
    }
}

// About one cell per two edges, and enough for small areas. Cells must stay far wider than the
// rounding of the cell arithmetic; when they cannot (huge or tiny coordinates, a flat area), one
// cell holds everything and every point is tested against the edges.
void AreaLocator::chooseGrid() {
    const double width = maxX_ - minX_, height = maxY_ - minY_;
    const double scale = std::max(
        {std::abs(minX_), std::abs(maxX_), std::abs(minY_), std::abs(maxY_), width, height});
    margin_ = 1e-9 * scale;
    if (!(width > 0 && height > 0 && std::isfinite(scale) && scale < 1e150)) {
        return;
    }
    const double cells = std::clamp(double(edges_.size()) / 2, 4096.0, double(1 << 20));
    columns_ = int(std::clamp(std::round(std::sqrt(cells * width / height)), 1.0, 2048.0));
    rows_ = int(std::clamp(std::round(cells / columns_), 1.0, 2048.0));
    cellWidth_ = width / columns_;
    cellHeight_ = height / rows_;
    cellsPerUnitX_ = columns_ / width;
    cellsPerUnitY_ = rows_ / height;
    if (cellWidth_ < 1e3 * margin_ || cellHeight_ < 1e3 * margin_) {
        columns_ = rows_ = 1;
    }
}

std::pair<int, int> AreaLocator::columnsOfEdge(const Edge& e, int row) const {
    const double edgeMinX = std::min(e.x1, e.x2), edgeMaxX = std::max(e.x1, e.x2);
    double lo = edgeMinX, hi = edgeMaxX;
    if (columns_ > 1 && e.y1 != e.y2) {
        // The part of the edge within the row's band, the band widened by the margin.
        const double y0 = std::max(std::min(e.y1, e.y2), minY_ + row * cellHeight_ - margin_);
        const double y1 = std::min(std::max(e.y1, e.y2), minY_ + (row + 1) * cellHeight_ + margin_);
        const double slope = (e.x2 - e.x1) / (e.y2 - e.y1);
        const double xa = e.x1 + (y0 - e.y1) * slope;
        const double xb = e.x1 + (y1 - e.y1) * slope;
        const double error =
            1e-14 * (std::abs(e.x1) + std::abs(e.x2) +
                     std::abs(slope) * (std::abs(y0) + std::abs(y1) + std::abs(e.y1))) +
            margin_;
        if (std::isfinite(error) && std::isfinite(xa) && std::isfinite(xb)) {
            lo = std::max(edgeMinX, std::min(xa, xb) - 2 * error);
            hi = std::min(edgeMaxX, std::max(xa, xb) + 2 * error);
        }
    }
    return {columnOf(lo - margin_), columnOf(hi + margin_)};
}

// Every edge goes into the list of each row it may touch, and marks the cells it may
// touch as crossed; then each row sorts out the rest of its cells.
void AreaLocator::indexEdges() {
    std::vector<std::pair<int, int>> edgeRows(edges_.size());  // first and last row of each
    auto countRows = [&] {
        rowEnds_.assign(std::size_t(rows_), 0);
        for (std::size_t i = 0; i < edges_.size(); ++i) {
            const Edge& e = edges_[i];
            edgeRows[i] = {rowOf(std::min(e.y1, e.y2) - margin_),
                           rowOf(std::max(e.y1, e.y2) + margin_)};
            for (int r = edgeRows[i].first; r <= edgeRows[i].second; ++r) {
                ++rowEnds_[r];
            }
        }
        std::uint64_t total = 0;
        for (std::uint32_t& end : rowEnds_) {
            total += end;
            end = std::uint32_t(std::min<std::uint64_t>(total, UINT32_MAX));
        }
        return total;
    };
    // Long edges over many rows could make the lists huge: one row then holds them all.
    if (countRows() > 16 * std::uint64_t(edges_.size()) + (1u << 20)) {
        columns_ = rows_ = 1;
        countRows();
    }
    cells_.assign(std::size_t(columns_) * std::size_t(rows_), Outside);
    rowEdges_.resize(rowEnds_.back());
    std::vector<std::uint32_t> next(rowEnds_.size());
    for (int r = 0; r < rows_; ++r) {
        next[r] = r == 0 ? 0 : rowEnds_[r - 1];
    }
    for (std::uint32_t i = 0; i < edges_.size(); ++i) {
        const Edge& e = edges_[i];
        // Most edges are short: when the edge's whole width falls in one column, so does
        // its part in every row, and the clipping in columnsOfEdge can be spared.
        const int first = columnOf(std::min(e.x1, e.x2) - margin_);
        const bool oneColumn = first == columnOf(std::max(e.x1, e.x2) + margin_);
        for (int r = edgeRows[i].first; r <= edgeRows[i].second; ++r) {
            rowEdges_[next[r]++] = i;
            CellState* row = &cells_[std::size_t(r) * std::size_t(columns_)];
            if (oneColumn) {
                row[first] = Crossed;
                continue;
            }
            const auto [c0, c1] = columnsOfEdge(e, r);
            std::fill(row + c0, row + c1 + 1, Crossed);
        }
    }
    std::vector<double> crossings;
    for (int r = 0; r < rows_; ++r) {
        classifyRow(r, crossings);
    }
}

// A cell no edge touches is inside when a ray from its centre to the right crosses the
// rings an odd number of times. The crossings lie in crossed cells, far from any centre
// of a cell that is not, so plain arithmetic decides safely.
void AreaLocator::classifyRow(int row, std::vector<double>& crossings) {
    const double y = minY_ + (row + 0.5) * cellHeight_;
    crossings.clear();
    for (std::uint32_t k = row == 0 ? 0 : rowEnds_[row - 1]; k < rowEnds_[row]; ++k) {
        const Edge& e = edges_[rowEdges_[k]];
        if ((e.y1 > y) != (e.y2 > y)) {
            const double x = e.x1 + (y - e.y1) * ((e.x2 - e.x1) / (e.y2 - e.y1));
            crossings.push_back(std::clamp(x, std::min(e.x1, e.x2), std::max(e.x1, e.x2)));
        }
    }
    std::sort(crossings.begin(), crossings.end());
    std::size_t passed = 0;
    CellState* cells = &cells_[std::size_t(row) * std::size_t(columns_)];
    for (int c = 0; c < columns_; ++c) {
        const double x = minX_ + (c + 0.5) * cellWidth_;
        while (passed < crossings.size() && crossings[passed] <= x) {
            ++passed;
        }
        if (cells[c] != Crossed) {
            cells[c] = (crossings.size() - passed) % 2 == 1 ? Inside : Outside;
        }
    }
}

AreaLocator::Location AreaLocator::locate(double x, double y) const {
    if (!(x >= minX_ && x <= maxX_ && y >= minY_ && y <= maxY_)) {
        return Exterior;
    }
    const int row = rowOf(y);
    switch (cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(columnOf(x))]) {
        case Inside:
            return Interior;
        case Outside:
            return Exterior;
        default:
            return locateByEdges(row, x, y);
    }
}

int AreaLocator::orientation(const Edge& e, double x, double y) const {
    const int sign = orientationFilter(e.x1, e.y1, e.x2, e.y2, x, y);
    return sign != 2 ? sign : GEOSOrientationIndex_r(geos_, e.x1, e.y1, e.x2, e.y2, x, y);
}

// The ray-crossing count of GEOS, rule for rule: a ray from the point to the right; an
// upward edge includes its start and excludes its end, a downward edge the reverse;
// horizontal edges count only to find a point on them.
AreaLocator::Location AreaLocator::locateByEdges(int row, double x, double y) const {
    int crossings = 0;
    for (std::uint32_t k = row == 0 ? 0 : rowEnds_[row - 1]; k < rowEnds_[row]; ++k) {
        const Edge& e = edges_[rowEdges_[k]];
        if (e.x1 < x && e.x2 < x) {
            continue;
        }
        if (x == e.x2 && y == e.y2) {
            return Boundary;
        }
        if (e.y1 == y && e.y2 == y) {
            if (x >= std::min(e.x1, e.x2) && x <= std::max(e.x1, e.x2)) {
                return Boundary;
            }
            continue;
        }
        if ((e.y1 > y && e.y2 <= y) || (e.y2 > y && e.y1 <= y)) {
            int sign = orientation(e, x, y);
            if (sign == 0) {
                return Boundary;
            }
            if (e.y2 < e.y1) {
                sign = -sign;
            }
            crossings += sign > 0;
        }
    }
    return crossings % 2 == 1 ? Interior : Exterior;
}

}  // namespace mapcomponent
