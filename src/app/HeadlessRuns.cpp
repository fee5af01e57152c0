#include "app/BatchDispatcher.h"
#include "app/BatchLogger.h"

namespace harlo {

// The engine runs are not part of this build: refuse clearly instead of pretending to run.
int runVeldraBatch(BatchRunRequest&) {
    batchLogger()->fatal()->Write(
        QStringLiteral("Headless Veldra runs are not available in this build. Exiting...\n"));
    return -1;
}

int runKestrBatch(BatchRunRequest&) {
    batchLogger()->fatal()->Write(
        QStringLiteral("Headless KESTR runs are not available in this build. Exiting...\n"));
    return -1;
}

}  // namespace harlo
