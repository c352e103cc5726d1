/*
 * Computes class break values for a layer drawn by classes: equal steps for points, and steps of
 * one deviation around the mean for lines and polygons.
 */
#include "viewer/core/ClassBreaks.h"

namespace tractview::core {

std::vector<double> pointBreaks(double minimum, double maximum, int n) {
    std::vector<double> breaks;
    if (n <= 0) {
        return breaks;
    }
    const double interval = (maximum - minimum) / n;
    for (int k = 0; k < n; ++k) {
        // The steps count from zero, not from minimum. With minimum 10, maximum 30 and n 4, the
        // step is 5 and the breaks are 5, 10, 15, 20.
        breaks.push_back((k + 1) * interval);
    }
    return breaks;
}

std::vector<double> deviationBreaks(double minimum, double maximum, double mean, double deviation,
                                    int n) {
    std::vector<double> breaks;
    for (int j = 0; j <= n; ++j) {
        // With mean 10, deviation 2 and n 6, the candidates run from 4 to 16. Within [5, 15], 6,
        // 8, 10, 12 and 14 are kept.
        const double value = mean + (j - 3) * deviation;
        if (minimum <= value && value <= maximum) {
            breaks.push_back(value);
        }
    }
    return breaks;
}

}  // namespace tractview::core
