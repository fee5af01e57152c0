// `harlo`: the start-up lives in the app library; a batch action ends the process here.
#include "app/HarloStartup.h"

int main(int argc, char** argv) {
    harlo::HarloStartup startup;
    const harlo::StartupResult result = startup.Run(argc, argv);
    if (result.batchEnded) {
        startup.RemoveProcessTemporaryFolder();
        harlo::endBatchProcess(result.exitCode);
    }
    return result.exitCode;
}
