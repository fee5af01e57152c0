// Threshold crossing times of an int16 waveform, found one half UI at a time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvx {

struct CodeWaveform {
    const std::int16_t* x;
    long long samples;
    long long samplesPerUi;  // u, at least 2
    long long timePerUi;     // T
    std::int16_t threshold;  // code
};

// Records at most capacity crossing times into times after skipping the first `preamble`
// crossings; returns how many were recorded.
size_t thresholdCross(const CodeWaveform& w, long long preamble, double* times, size_t capacity);

}  // namespace zvx
