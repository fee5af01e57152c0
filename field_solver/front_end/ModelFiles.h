#pragma once

// Model files written from solved per-unit-length matrices: the W-element TAB table model and
// the RLGC coefficient listing.

#include "OrlaHelpers.h"
#include "RsScaling.h"
#include "RunRecords.h"

#include <cstdio>

// The TAB model of count points (holders and their frequencies in Hz) named after the settings'
// model. Point 1 is the dc entry, the last point the infinity entry of L and C. 0.
int writeTabFile(int count, RlgcResult* const* points, const double* frequencies,
                 const ModelSettings* settings, FILE* out);

// The RLGC listing from a low-frequency (1 Hz) and a high-frequency (top Hz) solve of the run
// (XFXLIKERLC, LEGACYRINTERP, FDFILEOUTPUT, the R-scaling modes). 0 or a code: -1069 when the
// modal files fail, or the code of the R-scaling file.
int writeRlgcListing(const LineModelRun& run, FILE* out, double top, const RlgcResult* low,
                     const RlgcResult* high);
// The line-model writer slot, over the session root.
int writeRlgcFile(FILE* out, double top, RlgcResult* low, RlgcResult* high);
