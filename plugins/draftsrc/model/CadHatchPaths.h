#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "plugins/draftsrc/model/CadCurveBudget.h"
#include "plugins/draftsrc/model/CadEntity.h"
#include "plugins/draftsrc/model/DrawingArena.h"

// A hatch's boundary paths traced into closed parts, for the DXF and DWG
// readers. A path is either a polyline (vertices with bulges) or a chain of
// edges: lines, circular arcs, elliptic arcs and splines. Points are in the
// hatch's own plane at its elevation until the record is made.

namespace draftsrc {

enum CadHatchEdgeType : int {
    kCadHatchNoEdge = 0,
    kCadHatchLineEdge = 1,
    kCadHatchArcEdge = 2,
    kCadHatchEllipseEdge = 3,
    kCadHatchSplineEdge = 4,
};

struct CadHatchEdge {
    int type = kCadHatchNoEdge;
    // A line's ends; an arc's centre (first); an elliptic arc's centre and
    // the end of its major axis relative to the centre.
    CadPoint2 point[2];
    double radius = 0;  // a circular arc's radius, an elliptic arc's minor-to-major ratio
    double start = 0;   // radians
    double end = 0;
    bool counterClockwise = true;
    int degree = 3;  // a spline's
    std::vector<CadPoint3> poles;
    std::vector<CadPoint3> fitPoints;
    std::vector<double> knots;
    std::vector<double> weights;
};

// Edges and vertices of one hatch beyond this are dropped; no drawing
// program writes more.
inline constexpr std::size_t kCadHatchMaxValues = std::size_t{1} << 20;

class CadHatchTracer {
  public:
    explicit CadHatchTracer(CadCurveBudget& budget) : budget_(budget) {}

    // The z of the points that follow.
    void SetElevation(double elevation) { elevation_ = elevation; }
    // Ends the path being traced (see FinishPath) and starts the next one.
    void StartPath();
    void AddEdge(const CadHatchEdge& edge);
    void AddPolyline(std::span<const CadBulgeVertex> vertices, bool hasBulges, bool closed);
    // Closes the path being traced into a ring; a path of fewer than two
    // points encloses nothing and is dropped.
    void FinishPath();

    // The hatch: its paths, turned from the plane of `normal` into world
    // coordinates; the pattern name and solid flag are the caller's.
    CadPathSet* Record(DrawingArena& arena, const CadGraphic& header, const CadPoint3& normal);

  private:
    void Emit(double x, double y);
    void TraceEdgeArc(const CadHatchEdge& edge);

    CadCurveBudget& budget_;
    std::vector<CadPoint3> points_;
    std::vector<int32_t> partStarts_;
    double elevation_ = 0;
    bool inPath_ = false;
};

}  // namespace draftsrc
