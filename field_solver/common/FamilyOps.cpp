/*
 * Holds one process-wide row of solver operations per family, the optional FEM mesh writer and a
 * few FEM run values. Rows begin at their defaults, setFamilyOps replaces one, and resetFamilyOps
 * puts them all back. Lookups read whatever was installed last.
 */
#include "FamilyOps.h"

namespace {

// EFEM has no session; its solve does nothing.
int efemSolve(RlgcResult*, int) {
    return 0;
}

FamilyOps defaultRow(int family) {
    FamilyOps ops{};
    if (family == kFamilyEfem) ops.solve = efemSolve;
    return ops;
}

FamilyOps gFamilies[kFamilyCount] = {defaultRow(0), defaultRow(1), defaultRow(2), defaultRow(3)};
FemWriteMesh gFemWriteMesh = nullptr;

}  // namespace

void setFemWriteMesh(FemWriteMesh writeMesh) {
    gFemWriteMesh = writeMesh;
}

int femWriteMesh() {
    return gFemWriteMesh != nullptr ? gFemWriteMesh() : -1067;
}

int gFemEngine = 0;
double gFemMaxElementArea = 0;

double femMaxElementArea(double* freqEnd, double meshSize, double lengthUnit) {
    if (*freqEnd < 1e-20) *freqEnd = 1.0;
    if (!(lengthUnit > 0)) return 0;  // no unit read: no limit rather than a division by zero
    // With freqEnd 3e9, mesh size 0.05 and unit 1e-6 this gives 0.1 * 0.05 / 1e-6 = 5000.
    return 3e8 / *freqEnd * meshSize / lengthUnit;
}
bool gStackFileFlag = false;

const FamilyOps& familyOps(int family) {
    // An index outside the table gets this all-null row, so callers test a slot, not the index.
    static const FamilyOps none{};
    return family >= 0 && family < kFamilyCount ? gFamilies[family] : none;
}

void setFamilyOps(int family, const FamilyOps& ops) {
    if (family >= 0 && family < kFamilyCount) gFamilies[family] = ops;
}

void resetFamilyOps() {
    for (int f = 0; f < kFamilyCount; ++f) gFamilies[f] = defaultRow(f);
}
