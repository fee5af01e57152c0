#include "SolveProgress.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

std::atomic<SolveProgressPrinter> gPrinter{nullptr};
std::mutex gMutex;
std::chrono::steady_clock::time_point gLastLine;
bool gStarted = false;

constexpr std::chrono::seconds kQuiet{2};

}  // namespace

void setSolveProgress(SolveProgressPrinter printer) {
    const std::lock_guard<std::mutex> lock(gMutex);
    gPrinter = printer;
    gStarted = false;
}

void reportSolveProgress(const char* what, int index, int count) {
    const SolveProgressPrinter printer = gPrinter;
    if (printer == nullptr) return;
    const std::lock_guard<std::mutex> lock(gMutex);
    const auto now = std::chrono::steady_clock::now();
    // The first step of a solve starts the clock; later steps print once it has run long.
    if (!gStarted || index <= 1) {
        gStarted = true;
        gLastLine = now;
        return;
    }
    if (now - gLastLine < kQuiet) return;
    gLastLine = now;
    printer(what, index, count);
}
