#pragma once

// Checks of a run's cross-section before any engine sees it. The engines assume conductors
// with area that share none of it and lie outside the plane metal; an input that breaks this
// would crash them, hang the mesher or give a model of another structure. Each refusal writes
// one line naming the conductor and its .imp line into `message` and returns an error code.

#include "RunRecords.h"

#include <string>

// "conductor N (line L)", as the refusals name a conductor.
std::string runConductorName(const ConductorRecord& c);

// Conductor shapes, overlaps, the plane metal and the CUBE grid; 0 when the geometry is sound.
int checkRunGeometry(const ModelSettings* settings, const StackRecord* stack,
                     const ConductorRecord* conductors, int count, std::string* message);

// A run that sweeps needs at least one frequency point (a GEOMFILE road skips FREQUENCY when
// it follows the GEOMFILE line).
int checkSweepPoints(const ModelSettings* settings, std::string* message);
