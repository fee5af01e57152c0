#pragma once

// How far INDUCT's per-unit-length loop inductance at a finite LENGTH falls below the long
// line's, estimated from the cross-section before any solve.
//
// INDUCT solves bars as long as the line with the partial inductance of two filaments of
// length l, d apart, to first order in d/l: mu0/2pi (ln(2l/d) - 1 + d/l) per unit length, the
// long line's term plus an end term d/l (over two bars, their points' mean distance over l).
// The estimate solves a coarse filament model of the conductors and the planes (each conductor
// at one voltage, R and these partial inductances at the frequency, the planes as wide as
// INDUCT makes them) for the long line and again with the end terms of the length: the short
// line's currents crowd where the ends lower the inductance, which the long line's currents
// weighting the end terms (first order) leave out, about a fifth of the figure at 20 %.

#include "RunRecords.h"

#include <memory>

class LineLengthEstimate {
public:
    // The loops of the signals of `conductors` returning through the RETURN conductors and the
    // planes of `stack`, at the frequencies fLow and fHigh (Hz).
    LineLengthEstimate(const StackRecord* stack, const ConductorRecord* conductors, int count,
                       double fLow, double fHigh);
    ~LineLengthEstimate();
    LineLengthEstimate(const LineLengthEstimate&) = delete;
    LineLengthEstimate& operator=(const LineLengthEstimate&) = delete;

    // False when the cross-section gives no loop (no signal, or no return).
    bool valid() const;
    // The largest relative shortfall over the signals and both frequencies of the loop L per
    // unit length at `length` metres against the long line's (0.05: 5 % below). 1 or more:
    // the loop inductance would not even be positive.
    double shortfall(double length) const;
    // The least length (metres) whose shortfall is at most `fraction`.
    double leastLength(double fraction) const;

private:
    struct Model;
    std::unique_ptr<Model> model_;
};
