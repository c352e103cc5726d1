// Where the class breaks of a layer drawn by classes fall.
#pragma once

#include <vector>

namespace tractview::core {

// Points: n equal intervals of (max - min) / n, counted from zero: (k + 1) * interval.
std::vector<double> pointBreaks(double minimum, double maximum, int n);

// Lines and polygons: mean + (j - 3) * deviation for j = 0 ... n, keeping those
// within [minimum, maximum].
std::vector<double> deviationBreaks(double minimum, double maximum, double mean, double deviation,
                                    int n);

}  // namespace tractview::core
