#pragma once

// Points, vectors and 3 x 3 matrices shared by the drawing readers and the
// shape builder.

namespace draftsrc {

struct CadPoint2 {
    double x = 0;
    double y = 0;
};

struct CadPoint3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The entity's in-plane x and y axes; their cross product is its normal.
struct CadAxes {
    CadPoint3 x{1, 0, 0};
    CadPoint3 y{0, 1, 0};
};

// Rows are the axes of a coordinate system: x, y and normal.
struct CadMatrix3 {
    CadPoint3 row[3];
};

double Dot(const CadPoint3& a, const CadPoint3& b);
CadPoint3 Cross(const CadPoint3& a, const CadPoint3& b);
// A zero vector stays zero rather than turning into NaNs.
CadPoint3 Normalised(const CadPoint3& v);

// The arbitrary-axis rule: in-plane axes for an extrusion normal. The normal
// itself is used as given, not normalised.
CadAxes ArbitraryAxes(const CadPoint3& normal);
// Rows X, Y, N with X and Y from ArbitraryAxes.
CadMatrix3 AxesMatrix(const CadPoint3& normal);
// Rows X, Y, X x Y.
CadMatrix3 MatrixFromAxes(const CadPoint3& x, const CadPoint3& y);

// p.x X + p.y Y + p.z N.
CadPoint3 ToWorld(const CadPoint3& p, const CadMatrix3& m);
// (X.q, Y.q, N.q).
CadPoint3 ToAxes(const CadPoint3& q, const CadMatrix3& m);

CadMatrix3 Multiply(const CadMatrix3& a, const CadMatrix3& b);
CadMatrix3 Transpose(const CadMatrix3& m);
// v := m v (m's rows dotted with v).
void TransformInPlace(const CadMatrix3& m, CadPoint3& v);

}  // namespace draftsrc
