#pragma once

// Checks that the conductors of a run can carry the line's current before the INDUCT engine
// sees them: each needs a conductivity, and the current needs a way back (a plane or a RETURN
// conductor). Without them the engine stops mid-run with a reason that names no line.

#include "RunRecords.h"

#include <string>

// 0 when every conductor has a positive SIGMA and the current has a return; otherwise an error
// code with one line naming the conductor and its .imp line in `message`. Stacks from a process
// file or a geometry file give the conductivity and planes themselves and are not checked.
int checkConductorsCarryCurrent(const ModelSettings* settings, const StackRecord* stack,
                                const ConductorRecord* conductors, int count, std::string* message);
