// Rise and fall step responses added at the transitions of a bit pattern.
#pragma once

#include <cstddef>

namespace zvx {

struct RfInputs {
    const double* pattern;
    size_t bits;
    double* rise;  // made relative to its first sample, in place
    double* fall;  // likewise
    size_t length;
    double samplesPerBit;
};

// First sample of the window of the transition into bit i (i >= 1).
long long windowStart(size_t bit, double samplesPerBit);

// Adds every transition's window (and the held rise value before each fall) into waveform; the
// caller has checked that every window lies inside it.
void accumulateRiseFall(const RfInputs& in, double* waveform);

}  // namespace zvx
