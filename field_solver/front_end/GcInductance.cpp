#include "GcInductance.h"

#include "ComplexFft.h"

#include <cmath>

namespace {
constexpr double kTwoPi = 6.2831853071794;
// Below this the grid is too coarse for the transform; points there take its value.
constexpr double kLowestEvaluated = 5.52e7;
}  // namespace

int gcHilbertGrid(const GcSweep& sweep, int oversample, GcHilbertGrid* grid) {
    if (oversample < 1 || oversample > kHilbertMaxOversample || sweep.count < 1) return -1069;
    const int n = oversample * kHilbertGridPerFactor;
    const double h = (sweep.last() - sweep.start) / (n - 1);
    if (!(h > 0) || !std::isfinite(h) || !(sweep.start >= 0)) return -1069;
    *grid = GcHilbertGrid{sweep.start, h, n};
    return 0;
}

int gcInternalInductance(const GcSweep& sweep, const GcHilbertGrid& grid, double lext,
                         bool fromLadder, const GcResistance& resistance,
                         std::vector<double>* out) {
    const int n = grid.count;
    // R and its mirror image make an even sequence; keeping the positive half of its spectrum
    // (doubled) gives the analytic signal whose imaginary part is the transform.
    std::vector<ComplexScalar> data(static_cast<size_t>(2 * n));
    for (int k = 0; k < n; ++k) {
        const double r = resistance(k, grid.frequency(k));
        data[k] = cMake(r, 0);
        data[2 * n - 1 - k] = cMake(r, 0);
    }
    ComplexFft fft(2 * n);
    if (!fft.valid() || !fft.forward(data.data())) return -1069;
    for (int k = 1; k < n; ++k) data[k] = cMake(2 * data[k].re, 2 * data[k].im);
    for (int k = n + 1; k < 2 * n; ++k) data[k] = cMake(0, 0);
    if (fromLadder) data[0] = data[n] = cMake(0, 0);
    if (!fft.backward(data.data())) return -1069;

    std::vector<double> li(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double f = grid.frequency(k);
        li[k] = f > 0 ? data[k].im * (-1.0 / (2.0 * n * kTwoPi * f)) : 0.0;
    }
    out->assign(static_cast<size_t>(sweep.count), 0.0);
    for (int i = 0; i < sweep.count; ++i) {
        double f = sweep.excludeBelow > 0 ? sweep.excludeBelow : sweep.point(i);
        if (!fromLadder && f < kLowestEvaluated) f = kLowestEvaluated;
        const double p = (f - grid.start) / grid.spacing;
        // Points past the grid take its end values instead of reading beyond it.
        int index = static_cast<int>(p);
        double t = p - index;
        if (index >= n - 1) {
            index = n - 2;
            t = 1.0;
        } else if (p < 0) {
            index = 0;
            t = 0.0;
        }
        (*out)[i] = 1e7 * lext + 1e7 * ((1 - t) * li[index] + t * li[index + 1]);
    }
    return 0;
}

int gcInternalInductance(double rs, double lext, const GcSweep& sweep, int oversample,
                         const std::function<double(double)>& roughness, std::vector<double>* out) {
    GcHilbertGrid grid{};
    if (const int rc = gcHilbertGrid(sweep, oversample, &grid)) return rc;
    return gcInternalInductance(
        sweep, grid, lext, false,
        [&](int, double f) { return std::sqrt(f) * rs * (roughness ? roughness(f) : 1.0); }, out);
}
