// The arithmetic of the scale of miles: map units to miles, the pleasant interval
// lengths, and the number texts the bar prints.
#pragma once

#include <string>
#include <string_view>

namespace tractview::output {

// Miles in one map unit for units "METERS", "DD" or "FEET" (upper case); 0 for any
// other. For "DD" with adjustForLatitude, degrees of longitude shrink with the
// latitude of the extent's centre, given by the extent's top and height.
double milesPerMapUnit(std::string_view upperUnits, bool adjustForLatitude, double extentTop,
                       double extentHeight);

// The first of 1, 2, 2.5 and 5 times 10^e, for e from -5 to 10, strictly greater
// than target; 0 when none is.
double niceTickValue(double target);

// Nearest integer, halves going to the even neighbour.
double nearestEven(double value);

// The "#.00" (below 1) or "#.0" rendering of miles per inch: no leading zero.
std::string formatMilesPerInch(double milesPerInch);

// Shortest plain decimal: integers without a point, fractions without trailing
// zeros, never an exponent.
std::string formatGeneral(double value);

}  // namespace tractview::output
