#pragma once

#include <cstdio>

// Output kinds chosen by the entry from the format and the mesh-display option.
enum OutputKind {
    kOutputRlc = 2,
    kOutputLcf = 3,
    kOutputSp = 4,
    kOutputCiti = 5,
    kOutputTab = 6,
    kOutputMeshDisplay = 7,
};

// Runs the frequency sweep and writes the model file of the given kind; 0 or an error code.
int runOutput(int kind, FILE* modelFile);
