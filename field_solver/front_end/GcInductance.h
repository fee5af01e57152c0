#pragma once

// Internal inductance of a conductor pair from its resistance over frequency, through the
// Hilbert transform (the resistance and the internal reactance of a causal impedance are a
// transform pair).

#include <functional>
#include <vector>

// Grid points per unit of HILBERTOVERSAMPLE, and the largest factor accepted (beyond it the
// transform buffers alone take hundreds of megabytes).
constexpr int kHilbertGridPerFactor = 32768;
constexpr int kHilbertMaxOversample = 32;

struct GcSweep {
    double start;  // Hz
    double step;   // LIN: Hz between points; LOG: ratio between points
    int count;     // sweep points
    bool logarithmic;
    double excludeBelow;  // QMLCFEXCLFREQ: every point evaluated there when above 0
};

// Inductance (nH/cm) of the pair at each sweep point: external lext (H/m) plus the internal part
// from R(f) = rs sqrt(f) roughness(f) (ohm/m). 0, or -1069 for a sweep without a span, an
// oversample factor out of 1..kHilbertMaxOversample, or a failing transform.
int gcInternalInductance(double rs, double lext, const GcSweep& sweep, int oversample,
                         const std::function<double(double)>& roughness,
                         std::vector<double>* nanoHenryPerCm);
