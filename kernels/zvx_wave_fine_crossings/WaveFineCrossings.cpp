/*
 * Interpolates series B at the points where series A reaches a given level and zero.
 */
#include "zvx_wave_fine_crossings/WaveFineCrossings.h"

namespace zvx {
namespace {

// With a = 2, 4, b = 10, 20 and level 3 this gives 0.5 * 10 + 10 = 15.
double bAt(double level, const double* a, const double* b, unsigned i) {
    return (level - a[i]) / (a[i + 1] - a[i]) * (b[i + 1] - b[i]) + b[i];
}

}  // namespace

void waveFineCrossings(const FineCrossingInputs& in, double* atLevel, double* atZero) {
    for (size_t k = 0; k < in.count; ++k) {
        unsigned i = in.intervals[k];
        atLevel[k] = bAt(in.level1[k] + in.level2[k], in.a, in.b, i);
        atZero[k] = bAt(0.0, in.a, in.b, i);
    }
}

}  // namespace zvx
