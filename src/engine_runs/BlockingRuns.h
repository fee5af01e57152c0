#pragma once

#include <functional>

namespace harlo {

class ExternalProcess;

// Starts the process and spins a local event loop until its child ends, asking `abort` every
// `tickMs`; a true answer kills the child. Returns the child's exit code, 1 when it did not
// start, -1 for no process, a refused start, an abort or a process deleted during the wait. A
// parentless (one-shot) process is owned and destroyed by this call; the caller must not use it
// afterwards.
int RunProcessAndWait(ExternalProcess* process, int tickMs, std::function<bool()> abort);

// Runs the task on a worker thread while this thread spins a local event loop; returns the
// task's result. The task must not touch GUI objects and must not throw.
bool RunTaskWithEventLoop(std::function<bool()> task);

}  // namespace harlo
