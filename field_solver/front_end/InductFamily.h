#pragma once

// The INDUCT solver family (row 0 of FamilyOps): the stack and the conductors become geometry
// inputs of an orlaSession in micrometres; the solve runs INDUCT for R and L and CUBE (or an
// outside solver) for C and G.

#include "FamilyOps.h"

int inductSetParameters(ModelSettings* settings);
int inductSetStack(StackRecord* stack);
int inductInsertConductor(ConductorRecord* conductor);
// Modes 0 (R and L), 1 (C only), 2 and 3 (one RLGC point at freqBeg), 4 (one point of the
// equivalent-circuit road: C once with the INDUCTPOR wide returns, then R and L), 5 (nothing
// solved: the refinements every R and L solve of the sweep's top frequency makes are measured
// against the memory, for a road whose capacitance comes from another family); above 5: -1066.
int inductSolve(RlgcResult* result, int mode);

// Top (um) of a process-driven stack: the last entry of a ".stack" file's table, else the
// "plymd_diel" entry the stack script draws; 0 without such an entry.
double processStackTop(const DielectricTable* table);

// The row to install with setFamilyOps(kFamilyInduct, ...).
FamilyOps inductFamilyOps();
