/*
 * Runs a batch request through the two-argument runVeldraBatch with the default services.
 */
#include "app/BatchDispatcher.h"
#include "app/BatchLogger.h"
#include "app/VeldraBatch.h"

namespace harlo {

int runVeldraBatch(BatchRunRequest& request) {
    return runVeldraBatch(request, defaultVeldraRunServices());
}

}  // namespace harlo
