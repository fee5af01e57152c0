// Threshold crossing times of a double waveform.
#pragma once

#include <cstddef>

namespace zvx {

// Writes the first `most` crossing times of x (length samples) with th into times.
void thresholdCrossDouble(const double* x, size_t length, double th, double dt, size_t most,
                          double* times);

}  // namespace zvx
