#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/draftsrc/model/CadDrawing.h"
#include "plugins/framework/Shapes.h"

// Builds the points of one feature from its entity record: arcs, circles,
// ellipses, bulged polylines, polyfaces, texts and block inserts become parts
// of points. Each builder has its own buffer and insert transform, so any
// number of tables can build shapes at once.

namespace draftsrc {

class CadShapeBuilder {
  public:
    // A shape never holds more points than this; drawings that would give
    // more (absurd array counts, say) are cut short.
    static constexpr std::size_t kMaxPoints = std::size_t{1} << 20;

    CadShapeBuilder(const CadDrawing& drawing, int32_t featureKind);

    // Replaces the buffer with the feature's points.
    void Build(const CadEntity* feature);

    const std::vector<CadPoint2>& Points() const { return points_; }
    // The sizes of the parts that hold points, in order.
    std::vector<long> PartCounts() const;
    // False when the feature gave no points.
    bool Bounds(ERectangle& bounds) const;
    // Fills a point (the first point) or a line, polygon or multipoint.
    bool Fill(EShape& shape) const;

  private:
    struct Transform {
        CadMatrix3 matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        CadPoint3 translation;
        double rotation = 0;
        double yScale = 1;
        int depth = 0;  // insert nesting, 0 outside inserts
    };

    void StartPart();
    void FinishPart();
    void OrientPart(std::size_t start);
    // x and y of the point mapped by the insert transform.
    CadPoint2 Map(double x, double y, double z) const;
    // Maps a point by the insert transform, then adds its x and y.
    void Add(double x, double y, double z = 0);
    // A point in the plane of `axes` (none: world coordinates).
    void AddInPlane(double x, double y, double z, const CadAxes* axes);
    // A point already in world coordinates.
    void AddMapped(double x, double y);
    bool Spend();

    void DrawFeature(const CadEntity* e);
    // One record of a block or cell, by what the table's kind draws there.
    void DrawComponent(const CadEntity* e, int depth);
    void DrawGeometry(const CadEntity* e, int depth);
    void DrawCurve(const CadEntity* e);
    void DrawPolyline(const CadEntity* e);
    void DrawPolyface(const CadEntity* e, const CadAxes* axes);
    void DrawLwPolyline(const CadEntity* e);
    void DrawText(const CadEntity* e);
    void DrawInsert(const CadEntity* e, int depth);
    void DrawCell(const CadCell& cell, int depth);
    void DrawComplex(const CadComplex& complex);

    const CadDrawing& drawing_;
    int32_t featureKind_;
    bool dgn_;
    std::vector<CadPoint2> points_;
    std::vector<std::size_t> partStarts_;
    Transform transform_;
    std::vector<int> activeBlocks_;  // blocks being drawn, to refuse self-inserts
    std::size_t work_ = 0;
    bool exhausted_ = false;
};

}  // namespace draftsrc
