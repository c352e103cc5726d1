#pragma once

#include <cstdint>
#include <string>

#include "plugins/draftsrc/model/CadGeometry.h"

// Number conventions of design files.

namespace draftsrc {

// The eight bytes of a VAX D-floating number: sign in bit 15 of the first
// word, an 8-bit exponent with bias 128 and a 55-bit fraction after a hidden
// leading 1 (0.1f in binary), words little-endian, most significant first.
double DgnDFloat(const unsigned char* bytes);

// An angle in 1/360000 degree, in radians.
double DgnAngle(int32_t value);
// A sweep angle stored sign-magnitude (bit 31 the sign), in radians; 0 is a
// full turn.
double DgnSweep(int32_t value);

// A rotation quaternion as stored (w, x, y, z), each scaled by 2^-31.
struct DgnQuaternion {
    double w = 1, x = 0, y = 0, z = 0;
};
DgnQuaternion MakeDgnQuaternion(int32_t w, int32_t x, int32_t y, int32_t z);
// The entity's first and second axes, normalised. An all-zero quaternion
// gives the plan axes.
CadAxes DgnQuaternionAxes(const DgnQuaternion& q);
// The rotation of the first axis in the plan, 0 to 2 pi.
double DgnQuaternionRotation(const DgnQuaternion& q);

// Appends the three Radix-50 characters of a word.
void AppendRadix50(uint16_t value, std::string& text);

}  // namespace draftsrc
