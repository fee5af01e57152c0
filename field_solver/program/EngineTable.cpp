#include "EngineTable.h"

#include "CubeEngine.h"
#include "FamilyOps.h"
#include "InductFamily.h"
#include "InductSession.h"

SessionEngines orlaEngineTable() {
    SessionEngines table{};

    // CUBE: boundary-element capacitance.
    table.cube = runCubeSolver;

    // INDUCT: partial-inductance R and L.
    table.induct = runInductSolver;

    // Outside solvers.
    table.outside = nullptr;

    return table;
}

void installSolverFamilies() {
    setFamilyOps(kFamilyInduct, inductFamilyOps());
}
