#pragma once

#include "app/BatchRunRequest.h"

namespace harlo {

class CommandLineOptions;
class MainWindowHooks;

// What one dispatch decided. A batch action ran to its end: the process ends with exitCode.
// Otherwise `accepted` is the dispatcher's answer (with a window: the window took the command
// line; without one: always false).
struct DispatchOutcome {
    bool batchEnded = false;
    int exitCode = 0;
    bool accepted = false;
};

// Turns the parsed command line into one action. Without a window only the batch actions
// (copy, update, split-table dump, tool runs) apply.
DispatchOutcome dispatchCommandLine(const CommandLineOptions& options, MainWindowHooks* window);
DispatchOutcome dispatchCommandLine(MainWindowHooks* window);

// The headless tool runs; the dispatcher hands them the filled request.
int runVeldraBatch(BatchRunRequest& request);
int runKestrBatch(BatchRunRequest& request);

}  // namespace harlo
