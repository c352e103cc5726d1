/*
 * Pure number helpers for the scale bar: miles per map unit, the search for a pleasant tick,
 * rounding with halves to even, and the two number formats, which are built with QString.
 */
#include "viewer/output/ScaleBarMath.h"

#include <QString>
#include <cfenv>
#include <cmath>

namespace tractview::output {

namespace {
constexpr double kMilesPerFoot = 0.00018939394;
constexpr double kMilesPerMeter = 0.0006213711922;
constexpr double kMilesPerDegree = 68.8;
constexpr double kHighestLatitude = 89.9999;  // keeps the cosine above 0
}  // namespace

double milesPerMapUnit(std::string_view upperUnits, bool adjustForLatitude, double extentTop,
                       double extentHeight) {
    if (upperUnits == "FEET") {
        return kMilesPerFoot;
    }
    if (upperUnits == "METERS") {
        return kMilesPerMeter;
    }
    if (upperUnits != "DD") {
        return 0;
    }
    if (!adjustForLatitude) {
        return kMilesPerDegree;
    }
    // The centre latitude is extentTop minus half the height, taken without sign, so southern
    // extents mirror northern ones.
    double latitude = std::fabs(extentTop - extentHeight / 2);
    if (latitude >= 90) {
        latitude = kHighestLatitude;
    }
    const double pi = 4 * std::atan(1.0);
    // At 60 degrees the cosine is 0.5, giving 34.4 miles per degree.
    return std::cos(latitude * pi / 180) * kMilesPerDegree;
}

double niceTickValue(double target) {
    static constexpr float kMultipliers[] = {1.0f, 2.0f, 2.5f, 5.0f};
    for (int exponent = -5; exponent <= 10; ++exponent) {
        for (float multiplier : kMultipliers) {
            const double value = double(multiplier) * std::pow(10.0, exponent);
            // The test is strictly greater: a target of exactly 2 gives 2.5, and 0.75 gives 1.
            if (value > target) {
                return value;
            }
        }
    }
    return 0;
}

double nearestEven(double value) {
    // nearbyint rounds in the current mode, so the mode is set here and the caller's is put back:
    // 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return rounded;
}

std::string formatMilesPerInch(double milesPerInch) {
    // 0.25 becomes "0.25" and then ".25"; 12.34 becomes "12.3".
    QString text = QString::number(milesPerInch, 'f', milesPerInch < 1 ? 2 : 1);
    if (text.startsWith(QLatin1String("0."))) {
        text.remove(0, 1);
    }
    return text.toStdString();
}

std::string formatGeneral(double value) {
    // Fifteen significant digits hide the binary noise of 0.1 * 3.
    const double clean = QString::number(value, 'g', 15).toDouble();
    QString text = QString::number(clean, 'f', 15);
    // With 15 places, 0.3 reads "0.300000000000000" and is trimmed to "0.3". The number 3 loses
    // its zeros and then its point.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
    }
    // A tiny negative such as -1e-20 trims to "-0" and is shown as "0".
    return text == QLatin1String("-0") ? "0" : text.toStdString();
}

}  // namespace tractview::output
