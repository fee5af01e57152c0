/*
 * Formats each trace line in memory first and takes the lock only for the write, so threads wait
 * for no formatting. The level is atomic and may be read from any thread. The dump folder has no
 * lock, so it must be set before threads build paths from it.
 */
#include "QstTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

std::atomic<int> gLevel{0};
std::mutex gTraceLock;
std::string gTraceFolder = ".";

void writeLocked(FILE* out, const char* format, va_list args) {
    // The measuring pass consumes its argument list, so it gets a copy and the real pass keeps
    // args.
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size < 0) return;
    std::vector<char> text(static_cast<size_t>(size) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    std::lock_guard<std::mutex> lock(gTraceLock);
    std::fputs(text.data(), out);
}

}  // namespace

int qstTraceLevel() {
    return gLevel.load(std::memory_order_relaxed);
}

void qstReadTraceLevel() {
    const char* text = std::getenv("ORLA_QST_DEBUG");
    gLevel = text != nullptr ? std::atoi(text) : 0;
}

void qstSetTraceLevel(int level) {
    gLevel = level;
}

void qstTrace(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLocked(stderr, format, args);
    va_end(args);
}

void qstTraceStdout(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLocked(stdout, format, args);
    va_end(args);
}

int qstError(const char* text) {
    qstTrace("ORLA Error: [QST] %s\n", text);
    return kQstFatal;
}

void qstSetTraceFolder(const std::string& folder) {
    // An empty folder would turn "getR.m" into "/getR.m", a file in the root.
    gTraceFolder = folder.empty() ? "." : folder;
}

std::string qstTraceFilePath(const char* name) {
    return gTraceFolder + "/" + name;
}

std::string qstFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a.imp" the part before the slash is empty, so the root is named explicitly.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

double qstCpuSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// *value keeps the caller's default when the variable is unset; text without a leading number
// gives 0 and true.
bool qstEnvInt(const char* name, int* value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    *value = std::atoi(text);
    return true;
}

bool qstEnvReal(const char* name, double* value) {
    const char* text = std::getenv(name);
    if (text == nullptr) return false;
    *value = std::atof(text);
    return true;
}
