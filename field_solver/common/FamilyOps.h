#pragma once

// One row of operations per solver family (INDUCT 0, SFEM 1, FDEV 2, EFEM 3). A family whose
// operations are not built has empty slots; the dispatch answers those with -1048
// ("Unsupported solver choice") instead of calling into nothing.

#include "OrlaHelpers.h"
#include "RunRecords.h"

struct FamilyOps {
    int (*create)(void** handle, const char* name);
    int (*release)(void* handle);
    int (*setParameters)(ModelSettings* settings);
    int (*setStack)(StackRecord* stack);
    int (*insertConductor)(ConductorRecord* conductor);
    int (*deleteConductor)(void* handle, int conductorIndex);
    int (*solve)(RlgcResult* result, int mode);
};

constexpr int kFamilyCount = 4;
constexpr int kUnsupportedSolver = -1048;

const FamilyOps& familyOps(int family);
// Replaces a family's row (the families install theirs; tests install fakes).
void setFamilyOps(int family, const FamilyOps& ops);
void resetFamilyOps();

// The FEM engine's write-mesh operation (the mesh display of output kind 7), installed with the
// SFEM family; -1067 when no FEM engine is built in.
using FemWriteMesh = int (*)();
void setFemWriteMesh(FemWriteMesh writeMesh);
int femWriteMesh();

// FEM engine index chosen with the family: 0 for SFEM, 3 for EFEM.
extern int gFemEngine;
// Largest FEM element area of the run (mesh units squared), fixed by the entry for the SFEM and
// EFEM families before the settings reach them: 3e8 / freqEnd x mesh size / length unit. The FEM
// state takes it when the SFEM family creates one; 0 when not set.
extern double gFemMaxElementArea;
// Step 16 of the entry: a freqEnd below 1e-20 becomes 1 Hz; returns the area limit.
double femMaxElementArea(double* freqEnd, double meshSize, double lengthUnit);
// Set while the installed stack came from a ".stack" process file.
extern bool gStackFileFlag;
