#include "OutputDispatch.h"

// The frequency sweep and the model-file writers are not part of this front end yet; every
// kind ends the run with the code for an output request it cannot serve.
int runOutput(int /*kind*/, FILE* /*modelFile*/) { return -1066; }
