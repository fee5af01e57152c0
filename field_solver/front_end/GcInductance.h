#pragma once

// Internal inductance of a conductor pair from its resistance over frequency, through the
// Hilbert transform (the resistance and the internal reactance of a causal impedance are a
// transform pair).

#include "LineSweep.h"

#include <functional>
#include <vector>

// Grid points per unit of HILBERTOVERSAMPLE, and the largest factor accepted (beyond it the
// transform buffers alone take hundreds of megabytes).
constexpr int kHilbertGridPerFactor = 32768;
constexpr int kHilbertMaxOversample = 32;

struct GcSweep : LineSweep {
    double excludeBelow;  // QMLCFEXCLFREQ: every point evaluated there when above 0
};

// The transform's uniform grid: count points from the sweep's start to its last point.
struct GcHilbertGrid {
    double start;    // Hz
    double spacing;  // Hz
    int count;
    double frequency(int k) const { return start + spacing * k; }
};
// 0, or -1069 for a sweep without a span or an oversample factor out of
// 1..kHilbertMaxOversample.
int gcHilbertGrid(const GcSweep& sweep, int oversample, GcHilbertGrid* grid);

// Resistance (ohm/m) at grid point k of frequency f.
using GcResistance = std::function<double(int k, double f)>;

// Inductance (nH/cm) of the pair at each sweep point: external lext (H/m) plus the internal part
// from the resistance samples. A ladder-fitted resistance keeps its own DC and Nyquist terms out
// of the transform and is evaluated at any frequency; the plain law is not trusted below the
// grid's resolution (5.52e7 Hz). 0, or -1069 for a failing transform.
int gcInternalInductance(const GcSweep& sweep, const GcHilbertGrid& grid, double lext,
                         bool fromLadder, const GcResistance& resistance,
                         std::vector<double>* nanoHenryPerCm);

// The plain law R(f) = rs sqrt(f) roughness(f) (ohm/m). 0, or -1069 for a sweep without a span,
// an oversample factor out of 1..kHilbertMaxOversample, or a failing transform.
int gcInternalInductance(double rs, double lext, const GcSweep& sweep, int oversample,
                         const std::function<double(double)>& roughness,
                         std::vector<double>* nanoHenryPerCm);
