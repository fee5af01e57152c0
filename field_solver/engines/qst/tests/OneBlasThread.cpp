// The tests share their machine with other builds: the math library's thread team, which spins
// while it waits, then takes a hundred times longer for a small inversion than one thread does.
// The tests run its calls on one thread; the boundary-element fill keeps its OpenMP team.
#include <dlfcn.h>

namespace {

struct OneBlasThread {
    OneBlasThread() {
        using SetThreads = void (*)(int);
        if (auto set =
                reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads")))
            set(1);
    }
} gOneBlasThread;

}  // namespace
