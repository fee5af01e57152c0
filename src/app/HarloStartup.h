#pragma once

#include <QTemporaryDir>

#include <memory>

class QApplication;

namespace harlo {

// How start-up ended: a batch action ran (the process ends at once with exitCode), or
// start-up returned exitCode from `main`.
struct StartupResult {
    bool batchEnded = false;
    int exitCode = 0;
};

// The whole start-up of `harlo` in its fixed order, up to the window. The program object and
// the per-process temporary folder live as long as this object, so `main` can end the process
// after a batch action before anything is torn down.
class HarloStartup {
public:
    HarloStartup();
    ~HarloStartup();
    HarloStartup(const HarloStartup&) = delete;
    HarloStartup& operator=(const HarloStartup&) = delete;

    // argc must outlive this object (the program object keeps a reference to it).
    StartupResult Run(int& argc, char** argv);
    // Removes the per-process temporary folder with everything the batch action left in it.
    void RemoveProcessTemporaryFolder();

private:
    std::unique_ptr<QApplication> app_;
    std::unique_ptr<QTemporaryDir> procTempDir_;
};

// Start-up's naming of the process (organisation, application) and its PATH rewrite.
void NameProcessAndPreparePath();

// Ends the process after a batch action: flushes the streams and skips static teardown, which
// would race the detached usage-report threads.
[[noreturn]] void endBatchProcess(int exitCode);

}  // namespace harlo
