#pragma once

#include "SessionRun.h"

// The engines this build of orlaRun carries, as the session's solver dispatch reaches them.
SessionEngines orlaEngineTable();
// Installs the solver families whose operations are built (INDUCT and FDEV) in FamilyOps and
// the QST flows in the two-frequency post-processing.
void installSolverFamilies();
