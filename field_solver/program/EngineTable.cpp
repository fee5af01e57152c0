#include "EngineTable.h"

SessionEngines orlaEngineTable() {
    SessionEngines table{};

    // CUBE: boundary-element capacitance.
    table.cube = nullptr;

    // INDUCT: partial-inductance R and L.
    table.induct = nullptr;

    // Outside solvers.
    table.outside = nullptr;

    return table;
}
