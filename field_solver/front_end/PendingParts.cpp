// Entry points whose full versions arrive with the input reader and the session operations;
// until then the road ends here with a defined code, never a call into nothing.
#include "ImpReader.h"
#include "SessionOps.h"

#include <cstdlib>

int readImpFile(FILE*, char*, ModelSettings*, StackRecord*, ConductorRecord** conductors,
                int* conductorCount, MeshLayerList*, double*, double*, orlaGCDataContainer*) {
    *conductors = nullptr;
    *conductorCount = 0;
    return -2322;
}

void freeConductorArray(ConductorRecord* conductors, int count) {
    for (int i = 0; i < count && conductors != nullptr; ++i) {
        std::free(conductors[i].polyX);
        std::free(conductors[i].polyZ);
    }
    std::free(conductors);
}

int sessionCreateRelease(int) { return -1048; }
int setSolutionSettings(ModelSettings*) { return -1048; }
int setStack(StackRecord*) { return -1048; }
int insertConductor(ConductorRecord*) { return -1048; }
int setStackOrConductor(void*, int) { return -1048; }
int familyDeleteConductor(void*, int) { return -1072; }
int familySolve(RlgcResult*, int) { return -1048; }
