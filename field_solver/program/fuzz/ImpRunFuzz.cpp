// libFuzzer target for the whole run up to the solve: the .imp reader, the input checks and the
// session set-up (settings, stack, conductors) of the real program with every engine plugged
// in, through the program's own road with -g (which stops before the solve). Any input must end
// in a code, never a crash, hang or leak.
#include "EngineTable.h"
#include "OrlaRun.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string gScratch;

void removeScratchFolder() {
    if (!gScratch.empty()) std::filesystem::remove_all(gScratch);
}

// Runs in a scratch folder of its own: the run writes its .log and model-data log there, and
// any process or geometry file an input names is looked for there (and not found).
void enterScratchFolder() {
    static bool done = false;
    if (done) return;
    done = true;
    char pattern[] = "/tmp/imp_run_fuzz.XXXXXX";
    if (mkdtemp(pattern) != nullptr && chdir(pattern) == 0) {
        setenv("TMPDIR", pattern, 1);
        setenv("PELMOPATH", pattern, 1);
        gScratch = pattern;
        std::atexit(removeScratchFolder);
    }
    // No usage datagrams from a fuzzing run.
    setenv("NO_OSPREY", "1", 1);
    setenv("QVZ_NO_LOG", "1", 1);
    setSessionEngines(orlaEngineTable());
    installSolverFamilies();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterScratchFolder();
    FILE* f = std::fopen("input.imp", "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    char program[] = "orlaRun", input[] = "input.imp", quiet[] = "-q", geometry[] = "-g";
    char* argv[] = {program, input, quiet, geometry, nullptr};
    orlaRunMain(4, argv);
    return 0;
}
