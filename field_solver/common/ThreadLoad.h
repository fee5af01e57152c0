#pragma once

// Threads a run starts: as many as the processors it may run on and its control groups' CPU
// quota grant, fewer when OMP_NUM_THREADS asks for fewer. Not fewer for the load of the rest of
// the machine: a count taken from the runnable tasks at start-up put a run given four processors
// of its own on one thread whenever other work ran elsewhere. What made other work costly was
// waiting threads that spin: they take the processors the working ones need, so here they sleep.

#include <string>

// The processors a quota of `quota` microseconds per `period` grants, rounded up (at least 1);
// negative for no quota (a quota or a period of 0 or less).
int cpuQuotaProcessors(double quota, double period);
// The processors the tightest CPU quota of the groups named in a /proc/self/cgroup text grants,
// with the control files under `root` (v2 "cpu.max", v1 "cpu.cfs_quota_us" over
// "cpu.cfs_period_us", at every level up to the mount's root); negative without a quota.
int cgroupCpuProcessors(const std::string& procSelfCgroup, const std::string& root);
// The first count of an OMP_NUM_THREADS value ("4", "4,2"); negative when it gives none.
int ompNumThreadsValue(const char* text);
// Threads for a run that may run on `affinity` processors, whose groups grant it `quota`
// (negative: no quota) and for which OMP_NUM_THREADS asks `requested` (negative: not asked):
// the smallest of those given, at least 1.
int orlaThreadsFor(int affinity, int quota, int requested);
// orlaThreadsFor this process: its affinity mask, its groups' quota, its OMP_NUM_THREADS.
int orlaRunThreads();
// Lowers the parallel loops' and the math library's thread counts to `threads` (never raises
// them).
void orlaCapThreads(int threads);

// Math threads for one dense factorisation or inverse of `rows` rows when the run allows
// `threads`: one per kRowsPerMathThread rows, at least 1, at most `threads`. The library's
// factorisations hand panels from thread to thread and wait for them by spinning, not sleeping;
// beside other work a 300-row inverse on fifteen threads took 170 times its one-thread time.
constexpr int kRowsPerMathThread = 250;
int orlaMathThreadsForRows(int rows, int threads);

// Holds the math library at orlaMathThreadsForRows(rows, its present count) for one call and
// gives the count back afterwards.
class MathThreadsForRows {
public:
    explicit MathThreadsForRows(int rows);
    ~MathThreadsForRows();
    MathThreadsForRows(const MathThreadsForRows&) = delete;
    MathThreadsForRows& operator=(const MathThreadsForRows&) = delete;

private:
    int saved_;
};

// The settings that make waiting threads sleep, for those of them the environment `envp` leaves
// unset: OpenMP's passive wait policy (OMP_WAIT_POLICY) and the math library's shortest spin
// before its idle workers sleep (OPENBLAS_THREAD_TIMEOUT, also GOTO_THREAD_TIMEOUT). A worker
// that spins waits on a processor: beside other work a run spent ten times its time so. Both are
// read as the libraries start, so they must be in the environment the program starts with.
// Fills `out` with "NAME=value" texts of static storage; returns how many. Uses no C++ streams.
int orlaSleepingWaitSettings(char** envp, const char* out[2]);
