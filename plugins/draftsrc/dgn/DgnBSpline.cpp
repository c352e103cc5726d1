#include "plugins/draftsrc/dgn/DgnBSpline.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "plugins/draftsrc/model/SplineCurve.h"

namespace draftsrc {

namespace {

// Knots and weights are stored as fractions of the largest 32-bit integer.
constexpr double kFractionScale = 2147483647.0;
// Far beyond what the format's elements hold for one B-spline; hostile
// files that chain more components are cut there.
constexpr std::size_t kMaxPoles = std::size_t{1} << 16;
constexpr std::size_t kMaxRows = 1024;
constexpr std::size_t kMaxValues = std::size_t{1} << 16;

// The order (2 to 17), the rational bit and the closed bit share one byte.
constexpr int kOrderBits = 0x0F;
constexpr int kRationalBit = 0x40;
constexpr int kClosedBit = 0x80;

// The knot vector of the poles to trace. An open curve takes order zeros,
// its inner knots and order ones; empty (uniform knots) when the inner knots
// are not as many as the poles ask for. A closed curve repeats its spans
// beyond both ends, for its first order - 1 poles repeated after the last.
std::vector<double> KnotVector(int order, bool closed, std::span<const double> inner,
                               std::size_t poleCount) {
    const auto k = static_cast<std::size_t>(order);
    if (!closed) {
        if (poleCount < k || inner.size() != poleCount - k) {
            return {};
        }
        std::vector<double> knots(k, 0.0);
        knots.insert(knots.end(), inner.begin(), inner.end());
        knots.insert(knots.end(), k, 1.0);
        return knots;
    }
    const std::size_t spans = poleCount;
    std::vector<double> ends(spans + 1);
    const bool stored = inner.size() + 1 == spans;
    for (std::size_t i = 0; i <= spans; ++i) {
        ends[i] = i == 0       ? 0.0
                  : i == spans ? 1.0
                  : stored     ? inner[i - 1]
                               : static_cast<double>(i) / static_cast<double>(spans);
    }
    const auto degree = static_cast<long>(k - 1);
    const auto n = static_cast<long>(spans);
    std::vector<double> knots;
    knots.reserve(spans + 2 * (k - 1) + 1);
    for (long j = -degree; j <= n + degree; ++j) {
        const long turns = j >= 0 ? j / n : -((-j + n - 1) / n);
        knots.push_back(ends[static_cast<std::size_t>(j - turns * n)] + static_cast<double>(turns));
    }
    return knots;
}

}  // namespace

bool IsDgnBSplineComponent(int type) {
    switch (type) {
        case kDgnBSplinePole:
        case kDgnBSplineSurfaceBoundary:
        case kDgnBSplineKnot:
        case kDgnBSplineWeight:
            return true;
        default:
            return false;
    }
}

// Byte 40: order - 2, rational and closed bits; words 42 and 44: pole and
// inner knot counts. A surface then has the same for its second direction
// at bytes 48, 50 and 52.
DgnBSplineBuilder::DgnBSplineBuilder(const DgnElement& header)
    : surface_(header.Type() == kDgnBSplineSurfaceHeader) {
    const auto direction = [&](std::size_t at) {
        const int flags = header.Byte(at);
        return Direction{(flags & kOrderBits) + 2, header.Word(at + 4), (flags & kClosedBit) != 0};
    };
    rational_ = (header.Byte(40) & kRationalBit) != 0;
    u_ = direction(40);
    if (surface_) {
        v_ = direction(48);
    }
}

void DgnBSplineBuilder::AddPoles(std::vector<CadPoint3> poles) {
    if (surface_) {
        if (rows_.size() < kMaxRows) {
            rows_.push_back(std::move(poles));
        }
        return;
    }
    // A curve whose poles fill more than one element continues them.
    if (rows_.empty()) {
        rows_.emplace_back();
    }
    std::vector<CadPoint3>& row = rows_.front();
    const std::size_t room = kMaxPoles - row.size();
    row.insert(row.end(), poles.begin(), poles.begin() + std::min(room, poles.size()));
}

// The values run from byte 36 to the element's attribute data, if any.
void DgnBSplineBuilder::AddValues(const DgnElement& component) {
    const std::size_t attributes = component.HasAttributeData()
                                       ? 32 + 2 * std::size_t{component.AttributeIndex()}
                                       : component.Size();
    const std::size_t end = std::clamp<std::size_t>(attributes, 36, component.Size());
    std::vector<double> values;
    for (std::size_t at = 36; at + 4 <= end && values.size() < kMaxValues; at += 4) {
        values.push_back(component.Int32(at) / kFractionScale);
    }
    if (component.Type() == kDgnBSplineKnot) {
        const std::size_t room = kMaxValues - std::min(kMaxValues, knots_.size());
        knots_.insert(knots_.end(), values.begin(),
                      values.begin() + std::min(room, values.size()));
    } else if (component.Type() == kDgnBSplineWeight && weights_.size() < kMaxRows) {
        weights_.push_back(std::move(values));
    }
}

void DgnBSplineBuilder::Trace(std::size_t maxPoints, std::vector<CadPoint3>& points,
                              std::vector<int32_t>& partStarts) const {
    const auto rowWeights = [&](std::size_t row, std::size_t count) {
        return rational_ && row < weights_.size() && weights_[row].size() >= count
                   ? std::vector<double>(weights_[row].begin(), weights_[row].begin() + count)
                   : std::vector<double>{};
    };
    if (!surface_) {
        if (!rows_.empty()) {
            // The weights of a curve whose poles fill several elements
            // follow as one list.
            std::vector<double> weights;
            for (const std::vector<double>& list : weights_) {
                weights.insert(weights.end(), list.begin(), list.end());
            }
            if (!rational_ || weights.size() < rows_[0].size()) {
                weights.clear();
            }
            weights.resize(std::min(weights.size(), rows_[0].size()));
            TraceCurve(u_, knots_, rows_[0], weights, maxPoints, points, partStarts);
        }
        return;
    }
    if (rows_.empty()) {
        return;
    }
    std::size_t columns = rows_[0].size();
    for (const std::vector<CadPoint3>& row : rows_) {
        columns = std::min(columns, row.size());
    }
    const std::size_t uKnots = std::min(u_.knotCount, knots_.size());
    const std::vector<double> uInner(knots_.begin(), knots_.begin() + uKnots);
    const std::size_t vKnots = std::min(v_.knotCount, knots_.size() - uKnots);
    const std::vector<double> vInner(knots_.begin() + uKnots, knots_.begin() + uKnots + vKnots);
    const auto room = [&] { return maxPoints - std::min(maxPoints, points.size()); };
    // The first and last rows are edges unless the surface closes across
    // them, and so are the first and last columns.
    if (!v_.closed) {
        for (std::size_t row : {std::size_t{0}, rows_.size() - 1}) {
            std::vector<CadPoint3> poles(rows_[row].begin(), rows_[row].begin() + columns);
            TraceCurve(u_, uInner, poles, rowWeights(row, columns), room(), points, partStarts);
            if (rows_.size() == 1) {
                break;
            }
        }
    }
    if (!u_.closed && columns > 0) {
        for (std::size_t column : {std::size_t{0}, columns - 1}) {
            std::vector<CadPoint3> poles;
            std::vector<double> weights;
            for (std::size_t row = 0; row < rows_.size(); ++row) {
                poles.push_back(rows_[row][column]);
                const std::vector<double> listed = rowWeights(row, columns);
                if (!listed.empty()) {
                    weights.push_back(listed[column]);
                }
            }
            if (weights.size() != poles.size()) {
                weights.clear();
            }
            TraceCurve(v_, vInner, poles, weights, room(), points, partStarts);
            if (columns == 1) {
                break;
            }
        }
    }
}

void DgnBSplineBuilder::TraceCurve(const Direction& direction,
                                   const std::vector<double>& innerKnots,
                                   std::vector<CadPoint3> poles, std::vector<double> weights,
                                   std::size_t maxPoints, std::vector<CadPoint3>& points,
                                   std::vector<int32_t>& partStarts) const {
    if (poles.empty() || maxPoints < 2) {
        return;
    }
    const std::size_t poleCount = poles.size();
    const std::size_t degree = static_cast<std::size_t>(direction.order) - 1;
    const std::size_t firstPoint = points.size();
    partStarts.push_back(static_cast<int32_t>(firstPoint));
    const double tolerance = SplineTolerance(poles);
    if (direction.closed && poleCount > degree) {
        // The first poles again after the last make the curve meet itself.
        for (std::size_t i = 0; i < degree; ++i) {
            poles.push_back(poles[i]);
            if (!weights.empty()) {
                weights.push_back(weights[i]);
            }
        }
    }
    const std::vector<double> knots =
        KnotVector(direction.order, direction.closed && poleCount > degree,
                   std::span<const double>(innerKnots).first(std::min(
                       innerKnots.size(), direction.knotCount)),
                   poleCount);
    const SplineCurve curve{direction.order - 1, poles, knots, weights};
    if (TraceSpline(curve, tolerance, maxPoints, points)) {
        return;
    }
    // No curve of that order: the poles as they are, closed when the curve is.
    const std::size_t count = std::min(poleCount, maxPoints - 1);
    points.insert(points.end(), poles.begin(), poles.begin() + count);
    if (direction.closed && count > 2) {
        points.push_back(poles.front());
    }
}

}  // namespace draftsrc
