// Thin program: the run lives in the front-end library, the numbers in the engines.
#include "EngineTable.h"
#include "ErrorText.h"
#include "MemoryBudget.h"
#include "OrlaRun.h"
#include "PendingFile.h"
#include "ThreadLoad.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

const char* environmentValue(char** envp, const char* name) {
    const size_t length = std::strlen(name);
    for (char** entry = envp; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

// The math library starts its threads before main, each mapping a large work buffer at once and
// retrying for ever when it does not fit: under an address-space limit the run would never end,
// not even after writing its model. Its thread count comes from the environment as it starts,
// and the C library adopts the environment it was given only after this hook has run, so the
// program starts again with a count that fits.
void fitMathThreadsToTheAddressLimit(int, char** argv, char** envp) {
    // Before the library's threads start, so that none reserves an arena of its own.
    orlaGiveFreedRoomBack();
    const long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    long wanted = 0;
    for (const char* name : {"OPENBLAS_NUM_THREADS", "GOTO_NUM_THREADS", "OMP_NUM_THREADS"}) {
        const char* value = environmentValue(envp, name);
        if (value != nullptr && *value != '\0') {
            wanted = std::strtol(value, nullptr, 10);
            break;
        }
    }
    wanted = wanted <= 0 ? processors : std::min(wanted, processors);
    const int threads = orlaMathThreadsWithinAddressLimit(static_cast<int>(wanted));
    if (threads >= wanted) return;
    size_t count = 0;
    while (envp[count] != nullptr) ++count;
    char** env = static_cast<char**>(std::calloc(count + 2, sizeof(char*)));
    if (env == nullptr) return;
    static char setting[48];
    std::snprintf(setting, sizeof setting, "OPENBLAS_NUM_THREADS=%d", threads);
    size_t kept = 0;
    for (size_t k = 0; k < count; ++k)
        if (std::strncmp(envp[k], "OPENBLAS_NUM_THREADS=", 21) != 0) env[kept++] = envp[k];
    env[kept] = setting;
    execve("/proc/self/exe", argv, env);
    std::free(env);  // not started again: the run goes on with the library's own count
}

using StartHook = void (*)(int, char**, char**);
__attribute__((section(".preinit_array"), used)) StartHook gFitMathThreads =
    fitMathThreadsToTheAddressLimit;

}  // namespace

int main(int argc, char** argv) {
    // After a CUBE solve under 150 MB, INDUCT found 19 MB of the 95 MB it had counted on: the
    // allocator kept CUBE's freed matrices mapped.
    orlaGiveFreedRoomBack();
    // Each solving thread keeps a kernel memo of its own: under an address-space limit they
    // share the room of one.
    if (orlaAddressRoomBytes() >= 0) orlaSetMemoCeiling(kInductKernelMemoBytes);
    removePendingFilesOnSignals();
    setSessionEngines(orlaEngineTable());
    installSolverFamilies();
#ifdef _OPENMP
    // Under an address-space limit a thread the library cannot create ends the process with
    // nothing of ours said; fewer threads leave the room to the solve and its own messages.
    omp_set_num_threads(orlaThreadsWithinAddressLimit(omp_get_max_threads()));
    // No more threads than the machine has idle processors: the rest would wait for one.
    orlaCapThreads(orlaThreadsWithinLoad(omp_get_max_threads()));
#endif
    const int status = orlaRunMain(argc, argv);
    if (status == kOrlaAbnormalEnd) std::abort();
    return status;
}
