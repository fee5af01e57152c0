#pragma once

// The corrections of the GC line models: a conductor-roughness factor that scales the
// skin-effect resistance, a causal wideband dielectric model that makes C and G frequency
// dependent, and the resistance ladder of the accurate GC flow.

#include "OrlaHelpers.h"
#include "RunRecords.h"

#include <complex>

// Roughness factor SF at f (Hz) by the record's VER: 1 and 11 arc-tangent law, 2 and 21 sphere
// model from a pyramid, 3 sphere model, 1 otherwise. fmax (Hz) is the top of the sweep, used
// when SRFREQ asks for the factor's mean over 0..fmax. Prints traces when GCMODEL is set.
double gcModelFactor(double f, const GcModelRecord& record, double fmax);

// Mean effective permittivity and loss tangent of the conductors, found on the first point of
// a sweep and kept for the others.
struct GcDielectricFit {
    bool ready = false;
    double er = 0;
    double td = 0;
};

// Complex relative permittivity (e', e'') at f of the wideband (Djordjevic-Sarkar) model fitted
// to the high-frequency L (nH/cm), C (pF/cm) and G (S/cm per Hz), n x n row-major. 0, or -1075
// when L cannot be inverted.
int gcFitSeries(int n, const double* Lh, const double* C, const double* G, double f,
                const GcModelRecord& record, GcDielectricFit* fit,
                std::complex<double>* permittivity);

// Element (column, row) of the ladder's resistance matrices at f, on the curve a + b sqrt(f)
// through the two ladder points around f (the outer intervals beyond the ends).
double ladderInterpolate(const GcFrequencyLadder& ladder, int row, int column, double f);
