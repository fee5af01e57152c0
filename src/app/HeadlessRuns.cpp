#include "app/BatchDispatcher.h"
#include "app/BatchLogger.h"
#include "app/VeldraBatch.h"

namespace harlo {

int runVeldraBatch(BatchRunRequest& request) {
    return runVeldraBatch(request, defaultVeldraRunServices());
}

int runKestrBatch(BatchRunRequest&) {
    batchLogger()->fatal()->Write(
        QStringLiteral("Headless KESTR runs are not available in this build. Exiting...\n"));
    return -1;
}

}  // namespace harlo
