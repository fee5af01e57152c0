#pragma once

// Threads a run starts, against the other work of the machine: a thread beyond the idle
// processors waits for one, and the parallel loops and the math library's workers that wait
// for it spin meanwhile. On a machine whose runnable tasks were ten times its processors, a
// coax whose work took 3 s on one thread took 74 s on thirteen.

#include <string>

// The runnable tasks ("procs_running") of a /proc/stat text, this process's thread among them;
// negative when the line is missing.
int procStatRunningTasks(const std::string& procStat);
// Threads for a run that may use `usable` processors of the machine's `online` while `others`
// tasks of other work are runnable: the idle processors, at least 1 and at most `wanted`.
int orlaThreadsForLoad(int wanted, int usable, int online, int others);
// orlaThreadsForLoad for this process now: the processors it may run on and the tasks
// runnable besides its own thread. `wanted` when the counts cannot be read.
int orlaThreadsWithinLoad(int wanted);
// Lowers the parallel loops' and the math library's thread counts to `threads` (never raises
// them).
void orlaCapThreads(int threads);
