#pragma once

// Model files written from solved per-unit-length matrices: the W-element TAB table model and
// the RLGC coefficient listing.

#include "OrlaHelpers.h"
#include "RunRecords.h"

#include <cstdio>

// The TAB model of count points (holders and their frequencies in Hz) named after the settings'
// model. Point 1 is the dc entry, the last point the infinity entry of L and C. 0.
int writeTabFile(int count, RlgcResult* const* points, const double* frequencies,
                 const ModelSettings* settings, FILE* out);

// The RLGC listing from a low-frequency (1 Hz) and a high-frequency (top Hz) solve, with the
// settings given (XFXLIKERLC, LEGACYRINTERP). 0 or a code; -1066 for the parts of the listing
// this build cannot yet write (modal files, R-scaling coefficients).
int writeRlgcListing(FILE* out, double top, const RlgcResult* low, const RlgcResult* high,
                     const ModelSettings* settings, int extendedMode);
// The line-model writer slot: settings and extended mode from the session root.
int writeRlgcFile(FILE* out, double top, RlgcResult* low, RlgcResult* high);
