// A second-order type-II loop stepped over a reference phase sequence.
#pragma once

#include <cstddef>

namespace zvx {

// The fourteen inputs k1 .. k14; k3 (decimation), k8 (mode) and k14 (length) already
// truncated. k9, k10 and k11 are single-precision sequences of at least `length` values.
struct Type2Inputs {
    double k1, k2;
    long long decimation;
    double k4, k5;
    const double* reference;  // k6
    double k7;
    double mode;  // k8
    const float* k9;
    const float* k10;
    const float* k11;
    double k12, k13;
    size_t length;  // k14
};

// Elements of the reference sequence the loop reads: length in the closed form, else one past
// the last detector step's element.
size_t type2ReferenceNeeded(const Type2Inputs& in);

// out receives length values.
void type2LoopStep(const Type2Inputs& in, double* out);

}  // namespace zvx
