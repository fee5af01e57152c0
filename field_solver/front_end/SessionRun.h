#pragma once

// The front end's solver dispatch over an orlaSession: the engines installed by the program, the
// solve of one result and the recovery of R, L, C and G per frequency point.

#include "Session.h"

// Engines reached by the solver dispatch; each returns 0 or -1 and fills the session's result.
struct SessionEngines {
    int (*cube)(orlaSession* session);
    int (*induct)(orlaSession* session);
    int (*outside)(orlaSession* session);
    // Installs the SFEM family's row of the family table (the FEM engine carries it).
    void (*sfemFamily)();
};
void setSessionEngines(const SessionEngines& engines);

int runSessionSolver(orlaSession* session);
// Runs the INDUCT engine with budgetOnly set: the passes of the sweep's top frequency are measured
// against the memory, nothing is solved (0, or -1 with the session's message).
int measureInductBudget(orlaSession* session, double frequencyHz);
int recoverResults(orlaSession* session, int rlSolver, int cgSolver, double frequencyHz, RlgcResult* holder);
void resetRecoverCounter();
