// Thin program: the run lives in the front-end library, the numbers in the engines.
#include "EngineTable.h"
#include "ErrorText.h"
#include "MemoryBudget.h"
#include "OrlaRun.h"
#include "PendingFile.h"

#include <cstdlib>

#ifdef _OPENMP
#include <omp.h>
#endif

int main(int argc, char** argv) {
    removePendingFilesOnSignals();
    setSessionEngines(orlaEngineTable());
    installSolverFamilies();
#ifdef _OPENMP
    // Under an address-space limit a thread the library cannot create ends the process with
    // nothing of ours said; fewer threads leave the room to the solve and its own messages.
    omp_set_num_threads(orlaThreadsWithinAddressLimit(omp_get_max_threads()));
#endif
    const int status = orlaRunMain(argc, argv);
    if (status == kOrlaAbnormalEnd) std::abort();
    return status;
}
