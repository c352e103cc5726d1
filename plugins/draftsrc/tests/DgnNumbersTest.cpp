/*
 * Checks the low-level number decoders against literal inputs and exact or near results. The
 * decoders covered are eight-byte floats built from four 16-bit words, angle and sweep integers,
 * Radix-50 words, and quaternions turned into axes and a rotation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "plugins/draftsrc/dgn/DgnNumbers.h"
#include "plugins/draftsrc/tests/DgnFixture.h"

namespace draftsrc {
namespace {

TEST(DgnNumbers, DFloatKnownValues) {
    struct Case {
        uint16_t words[4];
        double value;
    };
    const Case cases[] = {
        {{0x0000, 0, 0, 0}, 0},
        {{0x4080, 0, 0, 0}, 1},
        {{0xC080, 0, 0, 0}, -1},
        {{0x4000, 0, 0, 0}, 0.5},
        {{0x4A74, 0x2400, 0, 0}, 1e6},
        {{0x8000, 0x1234, 0, 0}, 0},  // zero exponent with the sign set: no value
    };
    for (const Case& c : cases) {
        unsigned char bytes[8];
        // Each word is laid down low byte first, so a first word of 0x4080 becomes the bytes 0x80
        // then 0x40.
        for (int i = 0; i < 4; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(c.words[i]);
            bytes[2 * i + 1] = static_cast<unsigned char>(c.words[i] >> 8);
        }
        // The first word is streamed in hex so a failing case can be told apart from the others.
        EXPECT_EQ(DgnDFloat(bytes), c.value) << std::hex << c.words[0];
    }
    // Every bit of a double's 53-bit mantissa survives the 55-bit fraction.
    for (double value : {M_PI, -1234.5678, 1e-10, 2147483647.0, -2147483647.0}) {
        // The fixture encodes each double and the decoder must give it back bit for bit, hence an
        // exact comparison instead of a tolerance.
        EXPECT_EQ(DgnDFloat(test::VaxDFloat(value).data()), value);
    }
}

TEST(DgnNumbers, AnglesAndSweeps) {
    // One degree is 360000 units here: 90 * 360000 gives a quarter turn.
    EXPECT_NEAR(DgnAngle(90 * 360000), M_PI / 2, 1e-12);
    EXPECT_NEAR(DgnAngle(-45 * 360000), -M_PI / 4, 1e-12);
    EXPECT_EQ(DgnSweep(0), 6.283185307177647);  // a sweep of 0 is a full turn
    EXPECT_NEAR(DgnSweep(90 * 360000), M_PI / 2, 1e-12);
    // Sign and magnitude, not two's complement.
    EXPECT_NEAR(DgnSweep(static_cast<int32_t>(0x80000000u | 90 * 360000)), -M_PI / 2, 1e-12);
    // With only the sign bit set the magnitude is 0, which is read as a full turn just like a
    // plain 0.
    EXPECT_EQ(DgnSweep(static_cast<int32_t>(0x80000000u)), 6.283185307177647);
}

TEST(DgnNumbers, Radix50) {
    struct Case {
        uint16_t value;
        const char* text;
    };
    // Worked case for the last entry: 65535 = 40 * 1600 + 38 * 40 + 15, so the leading digit 40
    // shows as '*', 38 as '8' and 15 as 'O'.
    const Case cases[] = {
        {0, "   "},
        {1 * 1600 + 31 * 40, "A1 "},
        {26 * 1600 + 27 * 40 + 28, "Z$."},
        {29 * 1600 + 30 * 40 + 39, "*09"},
        {65535, "*8O"},  // 40 and above is no character
    };
    for (const Case& c : cases) {
        std::string text;
        AppendRadix50(c.value, text);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

TEST(DgnNumbers, QuaternionAxesAndRotation) {
    const auto expectAxes = [](const DgnQuaternion& q, CadPoint3 x, CadPoint3 y) {
        const CadAxes axes = DgnQuaternionAxes(q);
        EXPECT_NEAR(axes.x.x, x.x, 1e-9);
        EXPECT_NEAR(axes.x.y, x.y, 1e-9);
        EXPECT_NEAR(axes.x.z, x.z, 1e-9);
        EXPECT_NEAR(axes.y.x, y.x, 1e-9);
        EXPECT_NEAR(axes.y.y, y.y, 1e-9);
        EXPECT_NEAR(axes.y.z, y.z, 1e-9);
    };
    // The int32 maximum stands for 1 in each component, and half is √0.5 at the same scale, so
    // equal first and last components make a quaternion of unit length.
    const int32_t one = 2147483647;
    const auto half = static_cast<int32_t>(std::lround(one * std::sqrt(0.5)));
    expectAxes(MakeDgnQuaternion(one, 0, 0, 0), {1, 0, 0}, {0, 1, 0});
    // An all-zero quaternion gives the identity axes instead of degenerate ones.
    expectAxes(MakeDgnQuaternion(0, 0, 0, 0), {1, 0, 0}, {0, 1, 0});  // no rotation stored
    expectAxes(MakeDgnQuaternion(half, 0, 0, half), {0, -1, 0}, {1, 0, 0});
    expectAxes(MakeDgnQuaternion(half, half, 0, 0), {1, 0, 0}, {0, 0, -1});

    EXPECT_NEAR(DgnQuaternionRotation(MakeDgnQuaternion(one, 0, 0, 0)), 0, 1e-9);
    // The rotation of (half, 0, 0, half) comes out as 1.5π, not -π/2, and negating the last
    // component gives 0.5π.
    EXPECT_NEAR(DgnQuaternionRotation(MakeDgnQuaternion(half, 0, 0, half)), 1.5 * M_PI, 1e-9);
    EXPECT_NEAR(DgnQuaternionRotation(MakeDgnQuaternion(half, 0, 0, -half)), 0.5 * M_PI, 1e-9);
}

}  // namespace
}  // namespace draftsrc
