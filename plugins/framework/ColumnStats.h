// Statistics of one numeric column of a record set.
#pragma once

struct EColumnStats {
    // Chooses which figures are wanted; the count is always given.
    void Init(bool minimum, bool maximum, bool sum, bool mean, bool stdDev) {
        *this = EColumnStats();
        m_wantMinimum = minimum;
        m_wantMaximum = maximum;
        m_wantSum = sum;
        m_wantMean = mean;
        m_wantStdDev = stdDev;
    }

    bool m_wantMinimum = false;
    bool m_wantMaximum = false;
    bool m_wantSum = false;
    bool m_wantMean = false;
    bool m_wantStdDev = false;

    long m_count = 0;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_sum = 0.0;
    double m_mean = 0.0;
    double m_stdDev = 0.0;
};
