#pragma once

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace mapcomponent {

// Where points lie against a polygonal area. Answers exactly as GEOS's point-in-area
// location does (the same ray-crossing rules over every ring, the same orientation
// test), so it agrees with prepared GEOS predicates on points. A grid over the area's
// envelope is classified once: cells no ring passes through are wholly inside or outside
// and answer at once; points in the other cells are tested against the edges of their
// grid row only.
class AreaLocator {
  public:
    enum Location { Exterior, Boundary, Interior };

    // area: a polygon or multipolygon; the locator keeps no reference to it.
    AreaLocator(GEOSContextHandle_t geos, const GEOSGeometry* area);

    Location locate(double x, double y) const;

  private:
    struct Edge {
        double x1, y1, x2, y2;
    };
    enum CellState : std::uint8_t { Crossed, Inside, Outside };

    void readEdges(const std::vector<const GEOSCoordSequence*>& rings);
    void chooseGrid();
    void indexEdges();
    void classifyRow(int row, std::vector<double>& crossings);
    int columnOf(double x) const { return cellOf(x, minX_, cellsPerUnitX_, columns_); }
    int rowOf(double y) const { return cellOf(y, minY_, cellsPerUnitY_, rows_); }
    // Clamped first, the position is never negative, so truncating it floors it (and
    // spares a call of floor per cell look-up).
    static int cellOf(double v, double origin, double cellsPerUnit, int count) {
        return count == 1 ? 0
                          : int(std::clamp((v - origin) * cellsPerUnit, 0.0, double(count - 1)));
    }
    // Columns the edge may touch within a row, widened by the rounding of the arithmetic.
    std::pair<int, int> columnsOfEdge(const Edge& e, int row) const;
    Location locateByEdges(int row, double x, double y) const;
    int orientation(const Edge& e, double x, double y) const;

    GEOSContextHandle_t geos_;
    std::vector<Edge> edges_;
    double minX_, minY_, maxX_, maxY_;
    double cellWidth_ = 0, cellHeight_ = 0, margin_ = 0;
    double cellsPerUnitX_ = 0, cellsPerUnitY_ = 0;
    int columns_ = 1, rows_ = 1;
    std::vector<CellState> cells_;        // row by row
    std::vector<std::uint32_t> rowEnds_;  // per row: end of its entries in rowEdges_
    std::vector<std::uint32_t> rowEdges_;
};

}  // namespace mapcomponent
