#pragma once

// The EFEM family's patch of its simulation input: the length unit of the .imp file and the
// mesh splits of each stack layer go in front of the dielectric stack.

#include "ImpReader.h"

// simulationFile: the simulation input named in the session's FEM input record, null when the
// session has none. 0, -2328 (no record, or the layer count differs from the mesh-layer list),
// or kOrlaAbnormalEnd after its message when the file cannot be read or replaced. The file is
// replaced whole, through a temporary file, only when the patch is complete.
int writeEfemGeneralFile(double lengthUnit, const MeshLayerList* meshLayers,
                         const char* simulationFile);
