#pragma once

// The INDUCT engine as the solver session reaches it (solver code 1).

#include "Session.h"

// R and L of the session's conductors at the session's frequency into its result matrix:
// cell (j, k) holds R (ohm) and X = L omega (ohm; at 0 MHz the inductance in nH itself).
// Returns 0, or -1 with an "-E- " message in the session.
int runInductSolver(orlaSession* session);

// One conductor record of a process-file run with the scattering model, as a session box in its
// metal layer (x widened by the layer's DLR when APPLYDLR is on, conductivity from the layer's
// scattering coefficients), with a point numbered `number` and a terminal of its group.
// 0, or -1 with an "-E- " message.
int inductAddSessionConductor(orlaSession* session, const ConductorRecord* conductor, int number);
