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

// FEM engine index chosen with the family: 0 for SFEM, 3 for EFEM.
extern int gFemEngine;
// Set while the installed stack came from a ".stack" process file.
extern bool gStackFileFlag;
