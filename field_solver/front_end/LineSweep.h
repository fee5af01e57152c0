#pragma once

// Frequency grid of the two-frequency line models: count points from start, linear (step in Hz)
// or logarithmic (step is the ratio between neighbours).

#include <cmath>

struct LineSweep {
    double start;  // Hz
    double step;
    int count;
    bool logarithmic;

    double point(int k) const { return logarithmic ? start * std::pow(step, k) : start + k * step; }
    double last() const { return point(count - 1); }
};
