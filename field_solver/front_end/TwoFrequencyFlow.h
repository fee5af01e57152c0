#pragma once

// The two-frequency post-processing flow (MODE 1): a low-frequency (1 Hz) and a high-frequency
// (at least 1 GHz) solve handed to the line-model writers. The writers and the partial-impedance
// solver are reached through a table, so that they can land on their own.

#include "OrlaHelpers.h"

#include <cstdio>

struct LineModelWriters {
    int (*rlgc)(FILE* out, double top, RlgcResult* low, RlgcResult* high);
    int (*tline)(FILE* out, double f0, RlgcResult* low, double top, RlgcResult* high);
    int (*gcTline)(FILE* out, double f0, RlgcResult* low, double top, RlgcResult* high,
                   GcFrequencyLadder* ladder);
    int (*tabular)(FILE* out, double f0, RlgcResult* low, double top, RlgcResult* high);
    int (*gcTabular)(FILE* out, double f0, RlgcResult* low, double top, RlgcResult* high,
                     GcFrequencyLadder* ladder);
    // Partial-impedance matrix of a holder at the root's freqEnd (high-frequency R and L).
    int (*qstFill)(RlgcResult* high);
    // 0 when qstFill's system at the given frequency fits what the run can take, else -1002.
    int (*qstFits)(double frequency);
    // The whole partial-impedance flow of POLYIND runs.
    int (*qstPartialImpedance)(RlgcResult* low, RlgcResult* high, double top, bool topR);
    // R and L of every group at one frequency from the filaments that follow the outlines.
    int (*qstVolume)(RlgcResult* result, double frequency);
};
void setLineModelWriters(const LineModelWriters& writers);
LineModelWriters currentLineModelWriters();
// Back to the writers of this library.
void resetLineModelWriters();

// Set exactly while the SFEM family solves the all-air copy of the stack.
extern int gAirStackSolve;

// kind 2 (RLGC listing), 3 (LCF), 4 (SP sub-circuit) or 6 (TAB). 0 or a code; -1066 for another
// kind or a writer that is not there.
int postProcessResults(FILE* out, int kind);
// The partial-inductance bars take a trapezoid as a box: when a slanted one is in the run, R and
// L of a holder the family solved at `frequency` are replaced by those of the filaments that
// follow the outlines (per centimetre, times `scale`: the line's length in centimetres for a
// holder of totals). With a process file the outlines sit as the stack flow draws the bars.
// 0 or a code; nothing changes without such a trapezoid.
int outlineRlOfSlantedTrapezoids(RlgcResult* h, double frequency, double scale = 1.0);
int writeQstModel(FILE* out, int kind);
