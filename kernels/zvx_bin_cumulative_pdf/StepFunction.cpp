#include "zvx_bin_cumulative_pdf/StepFunction.h"

#include <cstdint>

namespace zvx {

void evaluateSteps(const Steps& steps, size_t points, double lo, double hi, double* x, double* y) {
    // points - 1 as an unsigned 64-bit value.
    double step = (hi - lo) / static_cast<double>(static_cast<std::uint64_t>(points) - 1u);
    const size_t last = steps.count;
    for (size_t k = 0; k < points; ++k) {
        double g = static_cast<double>(k) * step + lo;
        x[k] = g;
        // Each interval i contributes y[i] times (g above its left end) minus (g above its right
        // end); for ascending breakpoints exactly one interval remains.
        double sum = 0.0;
        for (size_t i = 0; i <= last; ++i) {
            double above = (i == 0 || g > steps.breakpoints[i - 1]) ? 1.0 : 0.0;
            double beyond = (i < last && g > steps.breakpoints[i]) ? 1.0 : 0.0;
            sum += steps.levels[i] * (above - beyond);
        }
        y[k] = sum;
    }
}

}  // namespace zvx
