#pragma once

// Clean-ups of solved RLGC holders shared by the sweep and the model writers.

#include "OrlaHelpers.h"

#include <functional>
#include <string>

// Zeroes negative off-diagonal R and prints one warning when some R[i][j] x 100 > R[i][i].
void warnLargeOffDiagonalR(RlgcResult* result);
// A line has positive resistance and a positive definite inductance matrix; end effects of a
// line too short for its cross-section break both. 0 when R and L of `result` (solved at f Hz)
// are physical, else -1060 and a line naming the matrix and the entry that breaks it in
// `message`, followed by the advice set below (the LENGTH line and the least length).
int checkPhysicalRL(const RlgcResult* result, double f, std::string* message);
// What checkPhysicalRL's refusal says about the line's length (none: a general hint).
void setLineLengthAdvice(std::function<std::string()> advice);
// Off-diagonal R of high below that of low takes low's value (lower triangle and its mirror).
void raiseOffDiagonalR(const RlgcResult* low, RlgcResult* high);
// Schur-complement elimination of rows and columns keep..end-1, then shrinks to keep x keep.
void eliminateRows(double*** matrix, int keep, int end);
// Group id of the conductor whose index is the settings' firstFloat; 0 when there is none.
int firstFloatGroup();
// Drops the trailing floating groups from C and G; -1 (and a message) when there are no floats.
int reduceFloatingConductors(RlgcResult* result);
// Groups a solve of n groups hands to a holder: the groups before the first floating
// conductor when the holder has already been reduced to them (its C kept), else n.
int groupsKeptAfterFloats(const RlgcResult* result, int n);
// Reduces the floats of a holder solved with all its groups; a holder already reduced (or a
// run without floats) is left as it is.
int reduceFloatsOfSolvedHolder(RlgcResult* result);
int rlgcResultFree(RlgcResult* result);
