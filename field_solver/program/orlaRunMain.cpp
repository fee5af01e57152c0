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

// The libraries read their thread settings from the environment as they start, before main,
// and the C library adopts the environment it was given only after this hook has run: the
// program starts again with the settings added. The math library's threads each map a large
// work buffer at once and retry for ever when it does not fit, so under an address-space limit
// the run would never end, not even after writing its model: their count is fitted to the
// limit. Waiting threads of both libraries sleep instead of spinning (ThreadLoad.h).
void prepareThreadsBeforeTheLibraries(int, char** argv, char** envp) {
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
    const char* added[3];
    int count = orlaSleepingWaitSettings(envp, added);
    static char setting[48];
    const bool fitThreads = threads < wanted;
    if (fitThreads) {
        std::snprintf(setting, sizeof setting, "OPENBLAS_NUM_THREADS=%d", threads);
        added[count++] = setting;
    }
    if (count == 0) return;
    size_t entries = 0;
    while (envp[entries] != nullptr) ++entries;
    char** env = static_cast<char**>(std::calloc(entries + count + 1, sizeof(char*)));
    if (env == nullptr) return;
    size_t kept = 0;
    for (size_t k = 0; k < entries; ++k)
        if (!fitThreads || std::strncmp(envp[k], "OPENBLAS_NUM_THREADS=", 21) != 0)
            env[kept++] = envp[k];
    for (int k = 0; k < count; ++k) env[kept++] = const_cast<char*>(added[k]);
    execve("/proc/self/exe", argv, env);
    std::free(env);  // not started again: the run goes on with the libraries' own settings
}

using StartHook = void (*)(int, char**, char**);
__attribute__((section(".preinit_array"), used)) StartHook gPrepareThreads =
    prepareThreadsBeforeTheLibraries;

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
    // No more threads than the processors the run may use and its CPU quota grant.
    orlaCapThreads(orlaRunThreads());
#endif
    const int status = orlaRunMain(argc, argv);
    if (status == kOrlaAbnormalEnd) std::abort();
    return status;
}
