#include "app/BatchDispatcher.h"
#include "app/BatchLogger.h"

namespace harlo {

// A headless Veldra run needs the pre-run checks and the local channel synthesis, which are not
// part of this build; running the engine without them would give results that look valid and
// are not. Refuse clearly instead. (Conversion and engine run: convertAndRunVeldra.)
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
