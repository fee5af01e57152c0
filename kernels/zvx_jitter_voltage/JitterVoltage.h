// Crossing times of a data and a clock waveform, and the data value at each clock crossing.
#pragma once

#include <cstddef>

namespace zvx {

struct JitterOutputs {
    double* dataTimes;   // most entries
    double* clockTimes;  // most entries
    double* dataValues;  // most entries, beside clockTimes
};

// data and clock hold `length` samples each, sample i at (i + 1) * dt.
void jitterVoltage(const double* data, const double* clock, size_t length, double dataTh,
                   double clockTh, size_t most, double dt, const JitterOutputs& out);

}  // namespace zvx
