// Thin program: the run lives in the front-end library, the numbers in the engines.
#include "EngineTable.h"
#include "ErrorText.h"
#include "OrlaRun.h"
#include "PendingFile.h"

#include <cstdlib>

int main(int argc, char** argv) {
    removePendingFilesOnSignals();
    setSessionEngines(orlaEngineTable());
    installSolverFamilies();
    const int status = orlaRunMain(argc, argv);
    if (status == kOrlaAbnormalEnd) std::abort();
    return status;
}
