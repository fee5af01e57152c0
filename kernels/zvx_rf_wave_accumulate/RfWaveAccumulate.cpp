/*
 * Adds a rise or fall response to the waveform at each level change of the pattern, and at each
 * fall also the final rise level, held since the previous window's end.
 */
#include "zvx_rf_wave_accumulate/RfWaveAccumulate.h"

#include <cmath>

namespace zvx {

// Needs bit >= 1, as bit - 1 is unsigned. Bit 2 at 2.5 samples gives 3.5, truncated to 3, so start
// 2.
long long windowStart(size_t bit, double samplesPerBit) {
    // trunc((i - 1) s + 1) - 1: the product is truncated after adding 1.
    return static_cast<long long>(std::trunc(static_cast<double>(bit - 1) * samplesPerBit + 1.0)) -
           1;
}

void accumulateRiseFall(const RfInputs& in, double* waveform) {
    const size_t length = in.length;
    if (length > 0) {
        double rise0 = in.rise[0];
        double fall0 = in.fall[0];
        for (size_t k = 0; k < length; ++k) {
            in.rise[k] -= rise0;
            in.fall[k] -= fall0;
        }
    }
    // Held from the end of the latest window: position 0 before the first edge.
    size_t holdFrom = 0;
    for (size_t i = 1; i < in.bits; ++i) {
        bool rises = in.pattern[i] > in.pattern[i - 1];
        bool falls = in.pattern[i] < in.pattern[i - 1];
        if (!rises && !falls) continue;
        auto start = static_cast<size_t>(windowStart(i, in.samplesPerBit));
        size_t end = start + length;
        const double* response = rises ? in.rise : in.fall;
        for (size_t j = start; j < end; ++j) waveform[j] += response[j - start];
        if (falls) {
            double held = in.rise[length - 1];
            // Runs through the fall's own window, whose response starts at zero: with length 4, a
            // rise at 0 and a fall at 10, it fills 4 to 13.
            for (size_t j = holdFrom; j < end; ++j) waveform[j] += held;
        }
        holdFrom = end;
    }
}

}  // namespace zvx
