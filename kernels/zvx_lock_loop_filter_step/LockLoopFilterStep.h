// A charge-pump pulse driven through two rational filters and an FIR filter, step by step.
#pragma once

#include <cstddef>

namespace zvx {

// Transposed direct form II filter of `length` coefficients (FIR when a is null). state holds
// length entries: the caller's length - 1 state values followed by a 0.
struct FilterSection {
    const double* b;
    const double* a;
    size_t length;
    double* state;
};

struct PumpSettings {
    double mode;           // xll_mode, truncated
    double icp;            // pump current
    double mismatch;       // icp_mismatch
    double u;              // pulse value
    double v;              // pulse divisor
    double firstStepFlag;  // truncated
    double enable;         // the pulse is applied when >= 0
};

struct FilterOutputs {
    double y1 = 0.0;
    double y2 = 0.0;
    double y3 = 0.0;
};

FilterOutputs lockLoopFilterStep(size_t steps, const PumpSettings& pump, const FilterSection& f1,
                                 const FilterSection& f2, const FilterSection& fir);

}  // namespace zvx
