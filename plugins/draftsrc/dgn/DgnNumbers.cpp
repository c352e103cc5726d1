#include "plugins/draftsrc/dgn/DgnNumbers.h"

#include <cmath>

namespace draftsrc {

namespace {

constexpr double kAngleUnitDegrees = 2.777777777777778e-6;  // 1/360000
constexpr double kRadiansPerDegree = 0.01745329251993791;
constexpr double kFullTurn = 6.283185307177647;
constexpr double kQuaternionScale = 4.656612875245797e-10;  // 2^-31

uint16_t WordAt(const unsigned char* bytes, int index) {
    return static_cast<uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

}  // namespace

double DgnDFloat(const unsigned char* bytes) {
    const uint16_t high = WordAt(bytes, 0);
    const int exponent = (high >> 7) & 0xFF;
    if (exponent == 0) {
        // Zero, or with the sign set the VAX's reserved operand: no value either way.
        return 0;
    }
    uint64_t mantissa = 0x80u | (high & 0x7Fu);  // hidden bit and the top 7 fraction bits
    for (int i = 1; i < 4; ++i) {
        mantissa = mantissa << 16 | WordAt(bytes, i);
    }
    // mantissa holds 0.1f scaled by 2^56.
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 128 - 56);
    return (high & 0x8000) != 0 ? -value : value;
}

double DgnAngle(int32_t value) {
    return value * kAngleUnitDegrees * kRadiansPerDegree;
}

double DgnSweep(int32_t value) {
    const auto raw = static_cast<uint32_t>(value);
    const uint32_t magnitude = raw & 0x7FFFFFFFu;
    if (magnitude == 0) {
        return kFullTurn;
    }
    const double sweep = magnitude * kAngleUnitDegrees * kRadiansPerDegree;
    return (raw & 0x80000000u) != 0 ? -sweep : sweep;
}

DgnQuaternion MakeDgnQuaternion(int32_t w, int32_t x, int32_t y, int32_t z) {
    if (w == 0 && x == 0 && y == 0 && z == 0) {
        return {};
    }
    return {w * kQuaternionScale, x * kQuaternionScale, y * kQuaternionScale, z * kQuaternionScale};
}

CadAxes DgnQuaternionAxes(const DgnQuaternion& q) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    CadAxes axes;
    axes.x = Normalised({w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)});
    axes.y = Normalised({2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x)});
    return axes;
}

double DgnQuaternionRotation(const DgnQuaternion& q) {
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    double rotation = std::atan2(2 * (x * y - w * z), w * w + x * x - y * y - z * z);
    if (rotation < 0) {
        rotation += 2 * M_PI;
    }
    return rotation;
}

void AppendRadix50(uint16_t value, std::string& text) {
    static constexpr char kDigits[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ$.*0123456789";
    const unsigned codes[3] = {value / 1600u, value % 1600u / 40u, value % 40u};
    for (unsigned code : codes) {
        text += code < 40 ? kDigits[code] : '*';
    }
}

}  // namespace draftsrc
