#include "zvx_threshold_cross/ThresholdCross.h"

namespace zvx {
namespace {

bool crosses(int x0, int x1, int th) {
    return (x0 >= th && x1 < th) || (x0 <= th && x1 > th);
}

}  // namespace

size_t thresholdCross(const CodeWaveform& w, long long preamble, double* times, size_t capacity) {
    const std::int16_t* x = w.x;
    const int th = w.threshold;
    const long long u = w.samplesPerUi;
    const long long half = u / 2;  // at least 1, so every step moves on
    const double timePerSample = static_cast<double>(w.timePerUi / u);
    long long skip = preamble;
    size_t recorded = 0;
    // Indices stay inside: m + 1 <= samples - u + half <= samples - 1 for u >= 2, and
    // j >= m - half + 1 >= 1.
    long long r = half;
    long long m = half;
    while (m < w.samples - u && recorded < capacity) {
        m += half;
        if (!crosses(x[r], x[m + 1], th)) continue;
        // A crossing lies between r and m + 1; walk back over the last half UI to find it.
        for (long long j = m; j > m - half; --j) {
            if (!crosses(x[j], x[j + 1], th)) continue;
            double fraction = static_cast<double>(th - x[j]) / static_cast<double>(x[j + 1] - x[j]);
            double time = (static_cast<double>(j + 1) + fraction) * timePerSample;
            if (skip > 0) {
                --skip;
            } else {
                times[recorded++] = time;
            }
            r = j + 2;
            m = j;
            break;
        }
    }
    return recorded;
}

}  // namespace zvx
