#include "plugins/draftsrc/model/CadGeometry.h"

#include <cmath>

namespace draftsrc {

namespace {
// Below this both in-plane components of a normal count as near the z axis.
constexpr double kArbitraryAxisLimit = 1.0 / 64.0;
}  // namespace

double Dot(const CadPoint3& a, const CadPoint3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CadPoint3 Cross(const CadPoint3& a, const CadPoint3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

CadPoint3 Normalised(const CadPoint3& v) {
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 0)) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

CadAxes ArbitraryAxes(const CadPoint3& normal) {
    CadPoint3 x;
    if (std::fabs(normal.x) >= kArbitraryAxisLimit || std::fabs(normal.y) >= kArbitraryAxisLimit) {
        x = {-normal.y, normal.x, 0};
    } else {
        x = {normal.z, 0, -normal.x};
    }
    x = Normalised(x);
    return {x, Normalised(Cross(normal, x))};
}

CadMatrix3 AxesMatrix(const CadPoint3& normal) {
    const CadAxes axes = ArbitraryAxes(normal);
    return {{axes.x, axes.y, normal}};
}

CadMatrix3 MatrixFromAxes(const CadPoint3& x, const CadPoint3& y) {
    return {{x, y, Cross(x, y)}};
}

CadPoint3 ToWorld(const CadPoint3& p, const CadMatrix3& m) {
    const CadPoint3* r = m.row;
    return {p.x * r[0].x + p.y * r[1].x + p.z * r[2].x, p.x * r[0].y + p.y * r[1].y + p.z * r[2].y,
            p.x * r[0].z + p.y * r[1].z + p.z * r[2].z};
}

CadPoint3 ToAxes(const CadPoint3& q, const CadMatrix3& m) {
    return {Dot(m.row[0], q), Dot(m.row[1], q), Dot(m.row[2], q)};
}

CadMatrix3 Transpose(const CadMatrix3& m) {
    const CadPoint3* r = m.row;
    return {{{r[0].x, r[1].x, r[2].x}, {r[0].y, r[1].y, r[2].y}, {r[0].z, r[1].z, r[2].z}}};
}

CadMatrix3 Multiply(const CadMatrix3& a, const CadMatrix3& b) {
    const CadMatrix3 columns = Transpose(b);
    CadMatrix3 product;
    for (int i = 0; i < 3; ++i) {
        product.row[i] = {Dot(a.row[i], columns.row[0]), Dot(a.row[i], columns.row[1]),
                          Dot(a.row[i], columns.row[2])};
    }
    return product;
}

void TransformInPlace(const CadMatrix3& m, CadPoint3& v) {
    v = ToAxes(v, m);
}

}  // namespace draftsrc
