#pragma once

// The last step of a run: the frequency sweep through the current solver family and the model
// file of the requested kind.

#include "OrlaHelpers.h"
#include "RunRecords.h"
#include "RunTemporaryFiles.h"

#include <cstdio>
#include <string>
#include <vector>

// Output kinds chosen by the entry from the format and the mesh-display option; kinds 0 and 1
// solve into a caller's holder with solve mode 0 or 1.
enum OutputKind {
    kOutputCallerRl = 0,
    kOutputCallerC = 1,
    kOutputRlc = 2,
    kOutputLcf = 3,
    kOutputSp = 4,
    kOutputCiti = 5,
    kOutputTab = 6,
    kOutputMeshDisplay = 7,
};

// Solves the model into the root settings' rlgcfile (or the caller's holder). 0 or a code.
int runModelAndWrite(RlgcResult* callerResult, int kind);

// The sweep points of n, b, e and the scale word ("LIN..." linear, else logarithmic with a
// non-positive b taken as 1 Hz). -1079 for values no sweep can use: not finite, negative, a
// negative count, or an end of 0 or less for more than one point.
int sweepFrequencies(int n, double b, double e, const char* scale, std::vector<double>* points);

// Per point of a sweep, before its solve (progress display).
using SweepProgress = void (*)(int index, int count, double frequencyHz);
void setSweepProgress(SweepProgress progress);

// Lines that say why a solved model is not written: standard error, unless the entry hands
// them to its console (which also keeps them in the run's log).
using RunMessage = void (*)(const char* text);
void setRunMessage(RunMessage sink);
void runMessage(const char* text);

// Writers of other model files hang here; an empty slot answers -1066.
struct OutputWriters {
    // The two-frequency post-processing flow (MODE 1) for kinds 2, 3 and 6.
    int (*postProcess)(FILE* out, int kind);
    // Kind 6 after the sweep: every point's matrices and frequency.
    int (*writeTab)(int count, RlgcResult* const* points, const double* frequencies,
                    const ModelSettings* settings, FILE* out);
};
void setOutputWriters(const OutputWriters& writers);

