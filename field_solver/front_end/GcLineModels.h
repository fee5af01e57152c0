#pragma once

// The GC line models: the two-frequency sweep of the line models with the roughness factor on
// the skin-effect resistance, the wideband dielectric model on C and G, and an internal
// inductance by the record's version (a simple law or the Hilbert transform of R).

#include "LineModels.h"

#include <cstdio>

// GCTLMODELA 1 needs a first GC model record with a positive REFFREQ and a version the models
// know (0, 1, 2, 3, 11, 21). 0, or -2328 / -1075 after the message.
int gcModelCheck(const LineModelRun& run);

// The LCF sweep (one point at QMLCFEXCLFREQ when that is set); ladder may be null. The low
// holder ends with the last point's values. 0, -1077 when the LCF writer fails, -1075 for a
// model that cannot be evaluated, or the code of the checks, the modal files or the R-scaling
// file.
int writeGcTlineModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                      RlgcResult* high, const GcFrequencyLadder* ladder);
// The TAB sweep; the same results, -1077 when the TAB file cannot be written.
int writeGcTabularModel(const LineModelRun& run, FILE* out, double fLow, RlgcResult* low, double F,
                        RlgcResult* high, const GcFrequencyLadder* ladder);

// The slots of the two-frequency flow, over the session root.
int writeGcTlineModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high,
                      GcFrequencyLadder* ladder);
int writeGcTabularModel(FILE* out, double fLow, RlgcResult* low, double F, RlgcResult* high,
                        GcFrequencyLadder* ladder);
