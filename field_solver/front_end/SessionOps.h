#pragma once

// Front-end session operations over the process-wide root and the solver-family table.

#include "OrlaHelpers.h"
#include "RunRecords.h"

// Operation 0 creates the root and session, 1 releases them; others do nothing.
int sessionCreateRelease(int operation);
int setSolutionSettings(ModelSettings* settings);
int setStack(StackRecord* stack);
int insertConductor(ConductorRecord* conductor);
// A POLYGON whose outline is a box becomes that RECTANGLE, as every engine takes it (unless
// location-aware SR tags its sides); other conductors stay as they are.
void takePolygonBoxAsBox(const ModelSettings& settings, ConductorRecord* conductor);
// Kind 0: setStack, 1: insertConductor, other kinds -1064.
int setStackOrConductor(void* record, int kind);
int familyDeleteConductor(void* handle, int conductorIndex);
// Solve through the current family (the output dispatch's entry to the family).
int familySolve(RlgcResult* result, int mode);
