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

    // False when the feature gave no points.
    bool Bounds(ERectangle& bounds) const;
    // Fills a point (the first point) or a line, polygon or multipoint. A
    // multi-part shape takes the buffer over and hands its own storage back
    // for the next feature, so the points are not copied and the memory of
    // one query serves the next; the builder is empty afterwards.
    bool Fill(EShape& shape);

  private:
    struct Transform {
        CadMatrix3 matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        CadPoint3 translation;
        double rotation = 0;
        double yScale = 1;
        int depth = 0;  // insert nesting, 0 outside inserts
    };

    // The sizes of the parts that hold points, in order.
    std::vector<long> PartCounts() const;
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
    // Vertices joined by straight lines or, from a vertex with a bulge, by
    // its arc; a closed run ends on its first vertex again.
    template <class Vertex, class ZOf>
    void AddBulgedRun(const Vertex* v, std::size_t count, bool closed, const CadAxes* axes,
                      ZOf zOf);
    // Makes room for `more` points, growing the buffer geometrically so that
    // many small calls stay linear.
    void Reserve(std::size_t more);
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
    void DrawPathSet(const CadPathSet& paths);

    const CadDrawing& drawing_;
    int32_t featureKind_;
    bool dgn_;
    std::vector<EVertex> points_;
    std::vector<std::size_t> partStarts_;
    Transform transform_;
    std::vector<int> activeBlocks_;  // blocks being drawn, to refuse self-inserts
    std::size_t work_ = 0;
    bool exhausted_ = false;
};

}  // namespace draftsrc
