/*
 * Tests each pair of neighbouring samples for a crossing and stores its time, stopping when the
 * samples or the output slots run out.
 */
#include "zvx_threshold_cross_double/ThresholdCrossDouble.h"

#include "common/Crossing.h"

namespace zvx {

void thresholdCrossDouble(const double* x, size_t length, double th, double dt, size_t most,
                          double* times) {
    size_t written = 0;
    // Comparing i + 1 with length avoids length - 1, which would wrap for an empty waveform.
    for (size_t i = 0; i + 1 < length && written < most; ++i) {
        if (crosses(x[i], x[i + 1], th)) times[written++] = crossingTime(i, x[i], x[i + 1], th, dt);
    }
}

}  // namespace zvx
