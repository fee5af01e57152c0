#pragma once

// The SP output: the line as a SPICE sub-circuit of pi-sections (EqCircuit), with the
// parameters rscale, cscale and length (metres) of the sub-circuit.

#include "OrlaHelpers.h"
#include "RunRecords.h"

#include <cstdio>

// Writes the sub-circuit of the run's INDUCT session from a holder of totals over the line
// (R ohm, L nH, C pF: the equivalent-circuit solve of a lumped circuit), scaling the holder to
// per-metre values in place. sections 0 takes as many as the line needs. 0, or -1 when no
// circuit can be built (the session's message says why) or the file cannot be written.
int writeSpFile(RlgcResult* result, const ModelSettings* settings, FILE* out, int sections);
