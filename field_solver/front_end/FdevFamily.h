#pragma once

// The FDEV solver family (row 2 of FamilyOps, solver names "FDEV" and "FDEV3D"): its operations
// collect the settings, the stack and the conductors into the root's FDEV holder. The FDEV
// engine itself is not part of this system, so nothing ever fills the holder's result.

#include "FamilyOps.h"

#include <cstdint>
#include <string>
#include <vector>

struct FdevConductor {
    double xFrom, xTo, zFrom, zTo;  // scaled lengths
    double conductivity;
    int32_t id;  // position in the list when inserted
    int32_t groupId;
};

struct FdevLayer {
    double thickness, conductivity, epsilon, lossTan;
};

struct FdevHolder {
    std::string modelName, processFile, skew;
    double temperature = 0;
    int32_t processFlag = 0;  // 1 when the stack has no ILD layers (a process-driven stack)
    double scale = 1.0;
    int32_t modeValue = 2;
    int32_t meshElements = 10000;
    int32_t conductorCount = 0;
    std::vector<FdevConductor> conductors;
    std::vector<int32_t> portConductors;
    std::vector<double> portNearEnd, portFarEnd;
    int32_t frequencyCount = 0;
    double frequencyBegin = 0, frequencyEnd = 0;
    int32_t fastSweep = 0;
    double windowFrom = 0, windowTo = 0;
    int32_t leftBoundary = 0, rightBoundary = 0, topBoundary = 0, bottomBoundary = 0;
    std::string modelFile;
    std::vector<FdevLayer> layers;
    int32_t layerCount = 0;
    std::vector<double> work[2];  // per-conductor work arrays of the solve
    int32_t resultSize = 0;       // always 0: no engine fills a result
};

int fdevSessionCreate(void** handle, const char* name);
int fdevSessionRelease(void* handle);
int fdevSetParameters(ModelSettings* settings);
int fdevSetStack(StackRecord* stack);
// -2050 without a root or settings; -1080 for a layer other than M1..M8 (or one the process
// stack lacks) with a process-driven stack; -1063 for a DLR/DLC/scattering combination that
// names no conductivity.
int fdevInsert(ConductorRecord* conductor);
// -1088 for an empty list, -1090 for an id that no conductor has.
int fdevDeleteConductor(void* handle, int conductorIndex);
// Modes 2 and 3 hand back an empty result and -1048: without an FDEV engine no RLGC point can
// be computed. Other modes return 0.
int fdevSolve(RlgcResult* result, int mode);

// The row to install with setFamilyOps(kFamilyFdev, ...).
FamilyOps fdevFamilyOps();
