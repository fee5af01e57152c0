// A step function (breakpoints and one value per interval) evaluated on an even grid.
#pragma once

#include <cstddef>

namespace zvx {

struct Steps {
    const double* breakpoints;  // L values
    const double* levels;       // L + 1 values
    size_t count;               // L
};

// x and y hold points values; x runs from lo in steps of (hi - lo) / (points - 1).
void evaluateSteps(const Steps& steps, size_t points, double lo, double hi, double* x, double* y);

}  // namespace zvx
