#include "EngineTable.h"

#include "CubeEngine.h"

SessionEngines orlaEngineTable() {
    SessionEngines table{};

    // CUBE: boundary-element capacitance.
    table.cube = runCubeSolver;

    // INDUCT: partial-inductance R and L.
    int runInductSolver(orlaSession*); table.induct = runInductSolver;  // InductSession.h

    // SFEM: 2-D finite-element capacitance, as the SFEM family.
    void installSfemFamily(); table.sfemFamily = installSfemFamily;  // SfemEngine.h

    // Outside solvers.
    table.outside = nullptr;

    return table;
}
