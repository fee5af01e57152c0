#include "app/BatchProcesses.h"

#include "engine_runs/ExternalProcess.h"

#include <QPointer>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace harlo {

namespace {

std::vector<QPointer<ExternalProcess>>& BatchProcessList() {
    static std::vector<QPointer<ExternalProcess>> list;
    return list;
}

// write(2) in a loop: the handler must not take the locks of the stdio streams, which the
// interrupted code may be holding.
void WriteRaw(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace

void registerBatchProcess(ExternalProcess* process) {
    BatchProcessList().emplace_back(process);
}

void stopBatchProcesses() {
    for (const QPointer<ExternalProcess>& process : BatchProcessList()) {
        if (!process.isNull()) process->Stop();
    }
}

void onFatalSignal(int signalNumber) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "Signal Caught!!!=%i\n", signalNumber);
    if (length > 0) WriteRaw(STDOUT_FILENO, line, static_cast<size_t>(length));
    static const char kHint[] = "Possible, unsupported file format used.\n";
    WriteRaw(STDOUT_FILENO, kHint, sizeof kHint - 1);
    stopBatchProcesses();
    // No static destructors or atexit handlers from inside a signal handler.
    std::_Exit(1);
}

void installFatalSignalHandlers() {
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGINT})
        std::signal(signalNumber, &onFatalSignal);
}

void attachParentConsole() {}

}  // namespace harlo
