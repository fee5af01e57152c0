#pragma once

// Progress of the long parts of a solve (one excitation per conductor of a wide bus), for a run
// that would otherwise print nothing for minutes between two frequency points.

// Receives "what", the position from 1 and the count.
using SolveProgressPrinter = void (*)(const char* what, int index, int count);

// Installs the printer (none: the engines report nothing); the entry installs one when it shows
// progress.
void setSolveProgress(SolveProgressPrinter printer);
// Called by the engines before each step; passed on to the printer only when the last line
// printed is at least two seconds old (or for the last step after such a line), so that short
// solves print nothing. Safe to call from several threads.
void reportSolveProgress(const char* what, int index, int count);
