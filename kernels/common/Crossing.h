// The threshold crossing rule of the double-waveform kernels. Sample i lies at (i + 1) * dt.
#pragma once

#include <cstddef>

namespace zvx {

// x0 and x1 cross th when they lie on either side of it; a sample equal to th counts on the
// side its neighbour is not, so a crossing on a sample is found once.
inline bool crosses(double x0, double x1, double th) {
    return (x0 >= th && x1 < th) || (x0 <= th && x1 > th);
}

// Time at which the straight line from sample i (x0) to sample i + 1 (x1) reaches th.
inline double crossingTime(size_t i, double x0, double x1, double th, double dt) {
    return static_cast<double>(i + 1) * dt - (x0 - th) * dt / (x1 - x0);
}

// Value of d on the line between its samples i and i + 1 at a time t between them. Measured
// from sample i's own time (i + 1) * dt: from i * dt the value lands a whole step too far.
inline double valueAt(double t, size_t i, const double* d, double dt) {
    return (t - static_cast<double>(i + 1) * dt) * (d[i + 1] - d[i]) / dt + d[i];
}

}  // namespace zvx
