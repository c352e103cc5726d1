#include "plugins/draftsrc/model/SplineFit.h"

#include <algorithm>
#include <cmath>

namespace draftsrc {

namespace {

CadPoint3 Add(const CadPoint3& a, const CadPoint3& b, double scale) {
    return {a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale};
}

bool IsZero(const CadPoint3& v) {
    return v.x == 0 && v.y == 0 && v.z == 0;
}

bool IsFinite(const CadPoint3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The three cubic basis functions not zero at the simple knot knots[span]:
// those of poles span - 3, span - 2 and span - 1 (Cox-de Boor).
void BasisAtKnot(const std::vector<double>& knots, std::size_t span, double value[3]) {
    const double t = knots[span];
    double n[4] = {1, 0, 0, 0};
    double left[4] = {0, 0, 0, 0};
    double right[4] = {0, 0, 0, 0};
    for (std::size_t j = 1; j <= 3; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0;
        for (std::size_t r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0 ? n[r] / denominator : 0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
    value[0] = n[0];
    value[1] = n[1];
    value[2] = n[2];
}

}  // namespace

bool FitCubicSpline(std::span<const CadPoint3> q, const CadPoint3& startTangent,
                    const CadPoint3& endTangent, FittedSpline& fitted) {
    if (q.size() < 2 || !IsFinite(startTangent) || !IsFinite(endTangent)) {
        return false;
    }
    const std::size_t n = q.size() - 1;
    std::vector<double> u(n + 1, 0);
    for (std::size_t k = 0; k <= n; ++k) {
        if (!IsFinite(q[k])) {
            return false;
        }
        if (k > 0) {
            const double dx = q[k].x - q[k - 1].x, dy = q[k].y - q[k - 1].y,
                         dz = q[k].z - q[k - 1].z;
            u[k] = u[k - 1] + std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!(u[k] > u[k - 1]) || !std::isfinite(u[k])) {
                return false;
            }
        }
    }
    std::vector<double>& knots = fitted.knots;
    knots.assign(4, 0.0);
    knots.insert(knots.end(), u.begin() + 1, u.end() - 1);
    knots.insert(knots.end(), 4, u[n]);
    // Poles P0 .. P(n+2); P0 and P(n+2) are the end points. The unknowns
    // P1 .. P(n+1) make a tridiagonal system: a row for each end's
    // condition, and one for each inner fit point, which the curve passes
    // through at its parameter.
    const std::size_t m = n + 1;
    std::vector<double> a(m, 0), b(m, 0), c(m, 0);
    std::vector<CadPoint3> r(m);
    const CadPoint3 zero{};
    if (!IsZero(startTangent)) {
        b[0] = 1;
        r[0] = Add(q[0], startTangent, u[1] / 3);
    } else {  // (P2 - P1) / u2 = (P1 - P0) / u1, u2 being the end for one span
        const double u2 = n >= 2 ? u[2] : u[1];
        b[0] = -(1 / u[1] + 1 / u2);
        c[0] = 1 / u2;
        r[0] = Add(zero, q[0], -1 / u[1]);
    }
    for (std::size_t k = 1; k < n; ++k) {
        double basis[3];
        BasisAtKnot(knots, k + 3, basis);
        a[k] = basis[0];
        b[k] = basis[1];
        c[k] = basis[2];
        r[k] = q[k];
    }
    const double last = u[n] - u[n - 1];
    if (!IsZero(endTangent)) {
        a[n] = 0;
        b[n] = 1;
        r[n] = Add(q[n], endTangent, -last / 3);
    } else {  // the mirror of the start's condition
        const double before = n >= 2 ? u[n] - u[n - 2] : last;
        a[n] = 1 / before;
        b[n] = -(1 / last + 1 / before);
        r[n] = Add(zero, q[n], -1 / last);
    }
    if (n == 1) {  // the two end rows share no unknown but their neighbours
        if (b[0] != 1) {
            c[0] = 0;
            b[0] = 1;
            r[0] = Add(q[0], Add(q[1], q[0], -1), 1.0 / 3);
        }
        if (b[n] != 1) {
            a[n] = 0;
            b[n] = 1;
            r[n] = Add(q[1], Add(q[1], q[0], -1), -1.0 / 3);
        }
    }
    // The Thomas algorithm.
    for (std::size_t k = 1; k < m; ++k) {
        if (b[k - 1] == 0) {
            return false;
        }
        const double w = a[k] / b[k - 1];
        b[k] -= w * c[k - 1];
        r[k] = Add(r[k], r[k - 1], -w);
    }
    std::vector<CadPoint3> inner(m);
    for (std::size_t k = m; k-- > 0;) {
        if (b[k] == 0) {
            return false;
        }
        const CadPoint3 rest = k + 1 < m ? Add(r[k], inner[k + 1], -c[k]) : r[k];
        inner[k] = {rest.x / b[k], rest.y / b[k], rest.z / b[k]};
    }
    fitted.poles.clear();
    fitted.poles.push_back(q[0]);
    fitted.poles.insert(fitted.poles.end(), inner.begin(), inner.end());
    fitted.poles.push_back(q[n]);
    return std::all_of(fitted.poles.begin(), fitted.poles.end(), IsFinite);
}

}  // namespace draftsrc
