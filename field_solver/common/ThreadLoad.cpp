/*
 * Works out how many threads a run may use and adjusts OpenMP and OpenBLAS. orlaRunThreads gathers
 * the affinity mask, the cgroup quota and OMP_NUM_THREADS and lets orlaThreadsFor combine them;
 * orlaCapThreads lowers both libraries to a given count. MathThreadsForRows changes the OpenBLAS
 * count for as long as the object lives.
 */
#include "ThreadLoad.h"

#include "MemoryBudget.h"

#include <sched.h>

#include <cblas.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

int cpuQuotaProcessors(double quota, double period) {
    if (!(quota > 0) || !(period > 0)) return -1;
    // 150000 over 100000 is 1.5 and gives 2. The 1e-9 keeps a quotient a rounding error above a
    // whole number from gaining a processor.
    return std::max(1, static_cast<int>(std::ceil(quota / period - 1e-9)));
}

int cgroupCpuProcessors(const std::string& procSelfCgroup, const std::string& root) {
    int tightest = -1;
    for (const CgroupLevel& level : cgroupLevels(procSelfCgroup, root, "cpu")) {
        double quota = -1, period = -1;
        if (level.v2) {
            // "max 100000" or "200000 100000".
            const std::string text = readControlFile(level.dir + "/cpu.max");
            char* end = nullptr;
            quota = std::strtod(text.c_str(), &end);
            // With "max" strtod consumes nothing, the period stays -1 and the level counts as
            // having no quota.
            if (end != text.c_str()) period = std::strtod(end, nullptr);
        } else {
            quota = std::strtod(readControlFile(level.dir + "/cpu.cfs_quota_us").c_str(), nullptr);
            period =
                std::strtod(readControlFile(level.dir + "/cpu.cfs_period_us").c_str(), nullptr);
        }
        const int processors = cpuQuotaProcessors(quota, period);
        // A group is also bound by the quotas of its ancestors, so the smallest one decides.
        if (processors > 0) tightest = tightest < 0 ? processors : std::min(tightest, processors);
    }
    return tightest;
}

// strtol stops at the comma, so "4,2" gives 4; "0" and text without a leading number give -1.
int ompNumThreadsValue(const char* text) {
    if (text == nullptr) return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || value <= 0) return -1;
    // The bound is applied while the value is still a long, so the cast to int cannot overflow.
    return static_cast<int>(std::min(value, 1L << 20));
}

// With affinity 16, quota 4 and requested 8 the result is 4.
int orlaThreadsFor(int affinity, int quota, int requested) {
    int threads = std::max(1, affinity);
    if (quota > 0) threads = std::min(threads, quota);
    if (requested > 0) threads = std::min(threads, requested);
    return threads;
}

int orlaRunThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // If the mask cannot be read, the run counts on one processor.
    const int affinity = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    const int quota =
        cgroupCpuProcessors(readControlFile("/proc/self/cgroup"), "/sys/fs/cgroup");
    return orlaThreadsFor(affinity, quota, ompNumThreadsValue(std::getenv("OMP_NUM_THREADS")));
}

void orlaCapThreads(int threads) {
    threads = std::max(1, threads);
#ifdef _OPENMP
    omp_set_num_threads(std::min(threads, omp_get_max_threads()));
#endif
    openblas_set_num_threads(std::min(threads, openblas_get_num_threads()));
}

// The division rounds down: with 15 threads allowed, 300 rows get 1 and 1000 rows get 4; 100 rows
// give 0, raised to 1.
int orlaMathThreadsForRows(int rows, int threads) {
    return std::max(1, std::min(threads, rows / kRowsPerMathThread));
}

MathThreadsForRows::MathThreadsForRows(int rows) : saved_(openblas_get_num_threads()) {
    const int wanted = orlaMathThreadsForRows(rows, saved_);
    if (wanted != saved_) openblas_set_num_threads(wanted);
}

// Nested objects each restore the count they found, so they must end in reverse order, as scopes
// do.
MathThreadsForRows::~MathThreadsForRows() {
    if (openblas_get_num_threads() != saved_) openblas_set_num_threads(saved_);
}

namespace {

bool inEnvironment(char** envp, const char* name) {
    const size_t length = std::strlen(name);
    // The '=' test keeps a longer variable name that merely starts with this one from matching.
    for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') return true;
    return false;
}

}  // namespace

// Only the entries below the returned count are written; the rest of `out` is left as it was.
int orlaSleepingWaitSettings(char** envp, const char* out[2]) {
    int count = 0;
    if (!inEnvironment(envp, "OMP_WAIT_POLICY")) out[count++] = "OMP_WAIT_POLICY=passive";
    // 2^4 cycles, the least the library takes; its default spins 2^28 cycles after every call.
    if (!inEnvironment(envp, "OPENBLAS_THREAD_TIMEOUT") &&
        !inEnvironment(envp, "GOTO_THREAD_TIMEOUT"))
        out[count++] = "OPENBLAS_THREAD_TIMEOUT=4";
    return count;
}
