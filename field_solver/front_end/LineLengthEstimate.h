#pragma once

// How far INDUCT's per-unit-length loop inductance at a finite LENGTH falls below the long
// line's, estimated from the cross-section before any solve.
//
// INDUCT solves bars as long as the line. Two parallel filaments of length l, d apart, have a
// partial mutual inductance per unit length of mu0/2pi (asinh(l/d) - sqrt(1 + d^2/l^2) + d/l):
// the long line's ln(2l/d) - 1 plus an end term that grows as d/l. A loop's inductance is the
// current-weighted sum of such terms; since it is stationary in the current distribution, the
// long line's distribution weighting the end terms gives its change to first order. The
// distribution comes from a coarse filament model of the conductors and the planes (each
// conductor at one voltage, R and the 2-D partial inductances at the frequency), with the
// planes as wide as INDUCT makes them.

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
    // unit length at `length` metres against the long line's (0.05: 5 % below). Above 1 the
    // estimate says the loop inductance would not even be positive.
    double shortfall(double length) const;
    // The least length (metres) whose shortfall is at most `fraction`.
    double leastLength(double fraction) const;

private:
    struct Model;
    std::unique_ptr<Model> model_;
};
