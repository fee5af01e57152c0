#include "EngineTable.h"

#include "CubeEngine.h"
#include "FamilyOps.h"
#include "FdevFamily.h"
#include "InductFamily.h"
#include "InductSession.h"
#include "OutsideSolver.h"
#include "QstSolver.h"
#include "TwoFrequencyFlow.h"

SessionEngines orlaEngineTable() {
    SessionEngines table{};

    // CUBE: boundary-element capacitance.
    table.cube = runCubeSolver;

    // INDUCT: partial-inductance R and L.
    table.induct = runInductSolver;

    // SFEM: 2-D finite-element capacitance, as the SFEM family.
    void installSfemFamily(); table.sfemFamily = installSfemFamily;  // SfemEngine.h

    // Outside solvers.
    table.outside = runExternalSolver;

    return table;
}

void installSolverFamilies() {
    setFamilyOps(kFamilyInduct, inductFamilyOps());
    setFamilyOps(kFamilyFdev, fdevFamilyOps());
    // QST: the partial-impedance flows of the two-frequency post-processing.
    LineModelWriters writers = currentLineModelWriters();
    writers.qstFill = qstFillAtTop;
    writers.qstFits = qstSurfaceFits;
    writers.qstPartialImpedance = qstPartialImpedance;
    writers.qstVolume = qstVolumeImpedance;
    setLineModelWriters(writers);
}
