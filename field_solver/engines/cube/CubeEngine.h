#pragma once

// The CUBE engine as the solver session sees it: session geometry to placed boxes with ground
// planes and a window, the material grid, the boundary-element solution, and the n x n
// capacitance (or, in a conductance run, conductance) matrix back into the session.

#include "CubeTypes.h"

#include <string>

struct orlaSession;

// Solver codes 0 and 6 of the session dispatch. 0 on success, -1 with a session message.
int runCubeSolver(orlaSession* session);
// Drops the solutions that runCubeSolver keeps for equal placements later in the process.
void cubeForgetSolutions();
// Fills a placement from the session's boxes; 0, or -1 with a session message.
int cubePlaceConductors(orlaSession* session, CubePlacement& placement);
// The same with every slanted trapezoid of the run as that many boxes up its height (0: the box
// of its mean width, as the session holds it).
int cubePlaceConductors(orlaSession* session, CubePlacement& placement, int trapezoidStepCount);
// Index of the conductor's terminal group (+1 when planes stand for ground), -1 when none.
int cubeGroupOfConductor(orlaSession* session, int inputId);
// Name of the box file of a run with a process-driven stack: name[_dlc].rlgrp.
std::string cubeBoxFileName(const char* sessionName, bool applyDlc);
