// Setup and hold times of data around strobe crossings.
#pragma once

#include <cstddef>

namespace zvx {

struct SetupHoldInputs {
    const double* data;
    const double* strobe;
    size_t length;  // samples of each, sample i at (i + 1) * dt
    double dataTh;
    double strobeTh;
    double dt;
    double defaultInterval;  // half of it stands in for a time with no data crossing
};

struct SetupHoldOutputs {
    double* setup;  // most entries each
    double* hold;
    double* values;
};

void setupHoldVoltage(const SetupHoldInputs& in, size_t most, const SetupHoldOutputs& out);

}  // namespace zvx
