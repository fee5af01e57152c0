/*
 * Reads the load from /proc/stat, turns it into a thread count by plain arithmetic, and applies a
 * count to OpenMP and OpenBLAS in a separate call.
 */
#include "ThreadLoad.h"

#include <sched.h>
#include <unistd.h>

#include <cblas.h>
#include <algorithm>
#include <fstream>
#include <sstream>

#ifdef _OPENMP
#include <omp.h>
#endif

int procStatRunningTasks(const std::string& procStat) {
    const std::string name = "\nprocs_running ";
    // The newline put before the text lets a first line match too; it shifts positions by one,
    // hence the - 1 below.
    const size_t at = ("\n" + procStat).find(name);
    if (at == std::string::npos) return -1;
    std::istringstream value(procStat.substr(at + name.size() - 1));
    int count = -1;
    value >> count;
    return value ? count : -1;
}

int orlaThreadsForLoad(int wanted, int usable, int online, int others) {
    // With 16 usable and online, 12 others leave 4; 20 others give -4, which the next line raises
    // to 1.
    const int idle = std::min(usable, online - std::max(0, others));
    return std::max(1, std::min(wanted, idle));
}

int orlaThreadsWithinLoad(int wanted) {
    std::ifstream in("/proc/stat");
    std::stringstream text;
    text << in.rdbuf();
    const int running = procStatRunningTasks(text.str());
    cpu_set_t set;
    CPU_ZERO(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (running < 0 || online < 1 || sched_getaffinity(0, sizeof set, &set) != 0) return wanted;
    // A running count of 0 gives -1 others, taken as 0 there.
    return orlaThreadsForLoad(wanted, CPU_COUNT(&set), static_cast<int>(online), running - 1);
}

void orlaCapThreads(int threads) {
    threads = std::max(1, threads);
#ifdef _OPENMP
    omp_set_num_threads(std::min(threads, omp_get_max_threads()));
#endif
    openblas_set_num_threads(std::min(threads, openblas_get_num_threads()));
}
