#pragma once

// Per-conductor skin-effect coefficients kept between runs: a reference run (extended MODE 20)
// stores them, divided by a geometry factor of each conductor, in "_rscoeff.dat" in the working
// directory; later runs (extended MODE above 20) multiply them by the factor of their own
// conductors.

#include "LineModelRun.h"
#include "OrlaHelpers.h"

#include <cstdio>
#include <vector>

constexpr char kRsCoeffFileName[] = "_rscoeff.dat";

// Indexed by conductor group (group id - 1).
struct RsScaling {
    bool active = false;                           // extended MODE 20 or more
    std::vector<double> coefficient;               // ohm/cm/sqrt(Hz)
    std::vector<double> width, height, skinDepth;  // m
    double exponent = 0;                           // p of the file's last line
};

// (1 - exp(-w / delta)) (1 - exp(-h / delta)) / (w^e h): e = p when |p| > 0, else 0.975 for the
// GC line models, else 1. Lengths in metres.
double rsGeometryFactor(double w, double h, double delta, double p, bool gcModel);

// Nothing for an extended mode below 20. Mode 20 computes the coefficients from the two solves
// (F in Hz) and writes the file; a higher mode reads them back. 0, or a code after the message:
// -1052 when the file cannot be written, -1075 when it is missing or short, or when a group
// does not hold exactly one conductor of positive width, height and conductivity.
int writeRsCoeffFile(const LineModelRun& run, double F, const RlgcResult& low,
                     const RlgcResult& high, RsScaling* out);

// n coefficients and the exponent of the last line from an open "_rscoeff.dat" (lines of a group
// number and two values). 0, or -1075 after the message when a line is missing or not numbers.
int readRsCoefficients(FILE* in, int n, RsScaling* out);

// The diagonal skin-effect coefficient of group i rescaled to its conductor (extended mode above
// 20), ohm/cm/sqrt(Hz).
double rsScaledDiagonal(const LineModelRun& run, const RsScaling& scaling, int i);
