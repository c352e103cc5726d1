#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugins/draftsrc/dgn/DgnElement.h"
#include "plugins/draftsrc/model/CadGeometry.h"

// A B-spline curve (type 27) or surface (type 24) as its header and the
// component elements after it give it: pole elements (one for a curve, one
// per row of a surface), knot elements holding the inner knots, weight
// elements for rational ones, and a surface's boundary elements. A curve is
// traced from its poles, knots and weights; a surface gives its edges.

namespace draftsrc {

// The types of the elements that follow a B-spline header as its components.
bool IsDgnBSplineComponent(int type);

class DgnBSplineBuilder {
  public:
    explicit DgnBSplineBuilder(const DgnElement& header);

    bool IsSurface() const { return surface_; }
    // Closed in the curve's direction (a surface: in its first direction).
    bool Closed() const { return u_.closed; }

    // The poles of one pole element, in master units.
    void AddPoles(std::vector<CadPoint3> poles);
    // The knots or weights of a knot or weight element; other types are
    // passed over.
    void AddValues(const DgnElement& component);

    // The curve as one part, or each edge of a surface (those where it does
    // not close on itself) as a part of its own; at most maxPoints points in
    // all. Poles that make no curve of the header's order are joined as
    // they are.
    void Trace(std::size_t maxPoints, std::vector<CadPoint3>& points,
               std::vector<int32_t>& partStarts) const;

  private:
    // What the header says about one direction of the net of poles.
    struct Direction {
        int order = 2;
        std::size_t knotCount = 0;  // inner knots stored
        bool closed = false;
    };
    // Traces one curve of the net: its poles and weights (empty when none).
    void TraceCurve(const Direction& direction, const std::vector<double>& innerKnots,
                    std::vector<CadPoint3> poles, std::vector<double> weights,
                    std::size_t maxPoints, std::vector<CadPoint3>& points,
                    std::vector<int32_t>& partStarts) const;

    bool surface_ = false;
    bool rational_ = false;
    Direction u_;
    Direction v_;
    std::vector<std::vector<CadPoint3>> rows_;   // a curve has one
    std::vector<std::vector<double>> weights_;  // one list per row
    std::vector<double> knots_;  // inner knots, those of the first direction first
};

}  // namespace draftsrc
