#include "plugins/draftsrc/model/SplineCurve.h"

#include <algorithm>
#include <cmath>

namespace draftsrc {

namespace {

// Steps per knot span are bounded so that one span cannot take the whole
// point budget.
constexpr int kMaxStepsPerSpan = 256;

bool Finite(const CadPoint3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

bool KnotsUsable(std::span<const double> knots, std::size_t wanted) {
    if (knots.size() != wanted) {
        return false;
    }
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) {
            return false;
        }
    }
    return true;
}

bool WeightsUsable(std::span<const double> weights, std::size_t poles) {
    return weights.size() == poles && std::all_of(weights.begin(), weights.end(), [](double w) {
               return std::isfinite(w) && w > 0;
           });
}

// Clamped uniform knots: degree + 1 zeros, evenly spaced inner knots, then
// degree + 1 ones.
std::vector<double> ClampedUniformKnots(std::size_t poles, int degree) {
    const std::size_t count = poles + static_cast<std::size_t>(degree) + 1;
    const std::size_t inner = poles - static_cast<std::size_t>(degree);
    std::vector<double> knots(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i <= static_cast<std::size_t>(degree)
                                   ? 0
                                   : std::min(i - static_cast<std::size_t>(degree), inner);
        knots[i] = static_cast<double>(at) / static_cast<double>(inner);
    }
    return knots;
}

struct Homogeneous {
    double x, y, z, w;
};

class Evaluator {
  public:
    Evaluator(const SplineCurve& curve, std::span<const double> knots, bool weighted)
        : degree_(curve.degree),
          poles_(curve.poles),
          knots_(knots),
          weights_(weighted ? curve.weights : std::span<const double>{}),
          work_(static_cast<std::size_t>(curve.degree) + 1) {}

    // De Boor's algorithm on knot span `span` (knots[span] <= t < knots[span + 1]).
    CadPoint3 At(std::size_t span, double t) {
        const auto p = static_cast<std::size_t>(degree_);
        for (std::size_t j = 0; j <= p; ++j) {
            const std::size_t i = span - p + j;
            const double w = weights_.empty() ? 1.0 : weights_[i];
            work_[j] = {poles_[i].x * w, poles_[i].y * w, poles_[i].z * w, w};
        }
        for (std::size_t r = 1; r <= p; ++r) {
            for (std::size_t j = p; j >= r; --j) {
                const std::size_t i = span - p + j;
                const double denominator = knots_[i + p + 1 - r] - knots_[i];
                const double a = denominator > 0 ? (t - knots_[i]) / denominator : 0;
                Homogeneous& to = work_[j];
                const Homogeneous& from = work_[j - 1];
                to = {(1 - a) * from.x + a * to.x, (1 - a) * from.y + a * to.y,
                      (1 - a) * from.z + a * to.z, (1 - a) * from.w + a * to.w};
            }
        }
        const Homogeneous& h = work_[p];
        return {h.x / h.w, h.y / h.w, h.z / h.w};
    }

  private:
    int degree_;
    std::span<const CadPoint3> poles_;
    std::span<const double> knots_;
    std::span<const double> weights_;
    std::vector<Homogeneous> work_;
};

double Distance(const CadPoint3& a, const CadPoint3& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

// Steps for one span: a chord of a curve turning by at most a half turn over
// a length L strays by about L * pi / (8 n^2) with n steps.
int StepsFor(std::span<const CadPoint3> spanPoles, double tolerance, int degree) {
    if (degree == 1) {
        return 1;
    }
    double length = 0;
    for (std::size_t i = 1; i < spanPoles.size(); ++i) {
        length += Distance(spanPoles[i - 1], spanPoles[i]);
    }
    if (!(tolerance > 0) || !std::isfinite(length)) {
        return kMaxStepsPerSpan;
    }
    const double steps = std::ceil(std::sqrt(length * 3.14159265358979323846 / (8 * tolerance)));
    return static_cast<int>(std::clamp(steps, 1.0, double{kMaxStepsPerSpan}));
}

}  // namespace

double SplineTolerance(std::span<const CadPoint3> poles) {
    if (poles.empty()) {
        return 0;
    }
    CadPoint3 low = poles[0], high = poles[0];
    for (const CadPoint3& p : poles) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // About what one-degree steps leave on a circle filling the box.
    return 2e-5 * Distance(low, high);
}

bool TraceSpline(const SplineCurve& curve, double tolerance, std::size_t maxPoints,
                 std::vector<CadPoint3>& points) {
    const int degree = curve.degree;
    const std::size_t poleCount = curve.poles.size();
    if (degree < 1 || degree > kSplineMaxDegree ||
        poleCount < static_cast<std::size_t>(degree) + 1 || maxPoints < 2 ||
        !std::all_of(curve.poles.begin(), curve.poles.end(), Finite)) {
        return false;
    }
    const std::size_t knotCount = poleCount + static_cast<std::size_t>(degree) + 1;
    std::vector<double> uniform;
    std::span<const double> knots = curve.knots;
    const auto p = static_cast<std::size_t>(degree);
    if (!KnotsUsable(knots, knotCount) || !(knots[poleCount] > knots[p])) {
        uniform = ClampedUniformKnots(poleCount, degree);
        knots = uniform;
    }
    Evaluator evaluator(curve, knots, WeightsUsable(curve.weights, poleCount));
    const std::size_t budget = maxPoints;
    std::size_t added = 0;
    const auto add = [&](const CadPoint3& point) {
        if (added < budget && Finite(point)) {
            points.push_back(point);
            ++added;
        }
    };
    // Spans of the curve's domain, knots[p] to knots[poleCount].
    for (std::size_t span = p; span < poleCount; ++span) {
        const double from = knots[span];
        const double to = knots[span + 1];
        if (!(to > from)) {
            continue;
        }
        const int steps = StepsFor(curve.poles.subspan(span - p, p + 1), tolerance, degree);
        for (int i = 0; i < steps && added < budget; ++i) {
            add(evaluator.At(span, from + (to - from) * i / steps));
        }
    }
    // The end of the domain lies on the last non-empty span's closed end.
    std::size_t last = poleCount - 1;
    while (last > p && !(knots[last + 1] > knots[last])) {
        --last;
    }
    if (added >= budget && !points.empty()) {
        points.pop_back();  // keep room for the true end
    }
    const CadPoint3 end = evaluator.At(last, knots[poleCount]);
    if (Finite(end)) {
        points.push_back(end);
    }
    return true;
}

std::vector<CadPoint3> SplineOrFramePoints(const SplineCurve& curve,
                                           std::span<const CadPoint3> fitPoints,
                                           std::size_t maxPoints) {
    std::vector<CadPoint3> points;
    if (!TraceSpline(curve, SplineTolerance(curve.poles), maxPoints, points)) {
        const std::span<const CadPoint3> frame = fitPoints.size() >= 2 ? fitPoints : curve.poles;
        points.assign(frame.begin(), frame.end());
    }
    return points;
}

std::vector<CadPoint3> SplineEntityPath(const SplineCurve& curve,
                                        std::span<const CadPoint3> fitPoints, bool closed,
                                        CadCurveBudget& budget) {
    const std::size_t room = budget.Take(kSplineEntityMaxPoints);
    std::vector<CadPoint3> points = SplineOrFramePoints(curve, fitPoints, room);
    if (closed && points.size() > 2) {
        const CadPoint3 first = points.front();
        const CadPoint3 last = points.back();
        if (first.x != last.x || first.y != last.y || first.z != last.z) {
            points.push_back(first);
        }
    }
    return points;
}

}  // namespace draftsrc
