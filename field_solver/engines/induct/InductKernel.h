#pragma once

// Partial-inductance kernel of INDUCT: two parallel bars of rectangular cross-section and
// common length, lengths in micrometres, inductance in henry.

#include <complex>

// Partial mutual inductance (H) of two parallel bars of length lineLength: gx and gy are the
// horizontal and vertical gaps between them (negative where they overlap; -w1 and -h1 for a
// bar with itself), h1 and w1 the first bar's height and width, w2 and h2 the second's.
double inductMutual(double gx, double gy, double h1, double w1, double w2, double h2,
                    double lineLength);

// inductMutual with the near bars' corner sum taken four corners at a time (`vector`, where the
// processor has AVX2 and FMA) or one at a time; the two agree to the rounding of the sum.
double inductMutualWith(bool vector, double gx, double gy, double h1, double w1, double w2,
                        double h2, double lineLength);
// Whether this processor takes the vector road.
bool inductVectorKernel();

// Whether inductMutual takes the bars' expansion about their centre distance (10 sizes apart
// or more): a few products and one logarithm, cheaper than a memo's lookup.
bool inductFarApart(double gx, double gy, double h1, double w1, double w2, double h2);

// Inner sum of inductMutual for one vertical offset y of the first bar's lower edge: the exact
// fourfold antiderivative of the filament kernel summed over the corner distances in x and over
// y and y + h2. inductMutual = 2e-13 (K(gy) - K(gy + h1)) / (h1 w1 w2 h2).
double inductKernelK(double gx, double w2, double w1, double y, double h2, double lineLength);

// Principal complex square root: sqrt(-4) is exactly 2i, the branch cut lies on the negative
// real axis and the imaginary part keeps the sign of b.
std::complex<double> inductSqrt(std::complex<double> z);
