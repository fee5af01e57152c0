#pragma once

// EFEM pre-processing: a ".geo" solid model becomes the triangle mesh of its cross-section
// (with the ".g" dump beside it) and the simulation file of the outside field solver.

#include <string>

// Runs the whole chain. 0, or the status of a failure whose message is on standard output
// (kOrlaExitStatusOne or kOrlaExitStatusMinusOne): the caller ends the process with it.
// unit receives the file's length unit in metres.
int efemPreprocess(const std::string& geometryFile, const std::string& meshFile,
                   const std::string& simulationFile, double meshSizeLimit, double* unit);
