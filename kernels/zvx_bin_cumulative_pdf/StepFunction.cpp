#include "zvx_bin_cumulative_pdf/StepFunction.h"

#include <cmath>
#include <cstdint>

namespace zvx {
namespace {

// The defining sum: each interval i contributes y[i] times (g above its left end) minus
// (g above its right end). Kept for the inputs the walk below cannot reproduce bit for bit.
double stepSum(const Steps& steps, double g) {
    const size_t last = steps.count;
    double sum = 0.0;
    for (size_t i = 0; i <= last; ++i) {
        double above = (i == 0 || g > steps.breakpoints[i - 1]) ? 1.0 : 0.0;
        double beyond = (i < last && g > steps.breakpoints[i]) ? 1.0 : 0.0;
        sum += steps.levels[i] * (above - beyond);
    }
    return sum;
}

// The walk gives the sum's exact bits when the breakpoints ascend (the set of breakpoints
// below g is then a prefix, so exactly one interval has weight 1 and every other term is a
// signed zero), every level is finite (an infinite or NaN level times 0 would poison the sum)
// and the grid itself is finite and ascending.
bool walkApplies(const Steps& steps, double lo, double step) {
    if (!std::isfinite(lo) || !std::isfinite(step) || step < 0.0) return false;
    for (size_t i = 0; i < steps.count; ++i) {
        if (std::isnan(steps.breakpoints[i])) return false;
        if (i > 0 && steps.breakpoints[i] < steps.breakpoints[i - 1]) return false;
    }
    for (size_t i = 0; i <= steps.count; ++i) {
        if (!std::isfinite(steps.levels[i])) return false;
    }
    return true;
}

}  // namespace

void evaluateSteps(const Steps& steps, size_t points, double lo, double hi, double* x, double* y) {
    // points - 1 as an unsigned 64-bit value.
    double step = (hi - lo) / static_cast<double>(static_cast<std::uint64_t>(points) - 1u);
    if (points < 2 || !walkApplies(steps, lo, step)) {
        for (size_t k = 0; k < points; ++k) {
            double g = static_cast<double>(k) * step + lo;
            x[k] = g;
            y[k] = stepSum(steps, g);
        }
        return;
    }
    // Merge walk over the ascending grid and breakpoints: O(points + L). The sum starts at +0,
    // adds signed zeros and the one level, so it equals 0.0 + level (a level of -0 reads +0).
    size_t below = 0;  // breakpoints under the current grid point
    for (size_t k = 0; k < points; ++k) {
        double g = static_cast<double>(k) * step + lo;
        x[k] = g;
        while (below < steps.count && g > steps.breakpoints[below]) ++below;
        y[k] = 0.0 + steps.levels[below];
    }
}

}  // namespace zvx
