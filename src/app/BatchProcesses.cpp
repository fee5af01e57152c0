#include "app/BatchProcesses.h"

#include "app/ProcessFolder.h"
#include "app/RunFiles.h"
#include "engine_runs/ExternalProcess.h"
#include "engine_runs/ProcessGroups.h"
#include "outputs/OutputTarget.h"

#include <QPointer>

#include <atomic>

#include <pthread.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace harlo {

namespace {

// Lock-free, so that the handler may read and write them.
std::atomic<int> gDeferring{0};
std::atomic<int> gDeferred{0};
std::atomic<bool> gEnding{false};

// A fault of the running code cannot wait: the code would go on past it.
bool IsCrash(int signalNumber) {
    for (const int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        if (signalNumber == crash) return true;
    return false;
}

// The thread that runs the program's work: every ending is handled there, so that the work
// stops while its files are removed and its children ended.
pthread_t gMainThread;

void onEndingSignal(int signalNumber, siginfo_t* info, void*) {
    // A fault of this process's own code (or its own abort) is handled where it happened; a
    // signal sent from outside that another thread took goes on to the program's thread.
    const bool ownFault =
        IsCrash(signalNumber) && info != nullptr && (info->si_code > 0 || info->si_pid == ::getpid());
    if (!ownFault && !pthread_equal(pthread_self(), gMainThread)) {
        ::pthread_kill(gMainThread, signalNumber);
        return;
    }
    if (gDeferring.load() > 0 && !ownFault) {
        int none = 0;
        gDeferred.compare_exchange_strong(none, signalNumber);
        return;
    }
    onFatalSignal(signalNumber);
}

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

// Decimal digits of a signal number without the formatting functions of stdio.
size_t FormatDecimal(int value, char* out) {
    char digits[16];
    size_t count = 0;
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 && count < sizeof digits);
    size_t length = 0;
    if (value < 0) out[length++] = '-';
    while (count > 0) out[length++] = digits[--count];
    return length;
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
    // Only async-signal-safe calls from here on: write, kill, _exit. One ending at a time: a
    // signal another thread takes meanwhile waits for the first to end the process.
    if (gEnding.exchange(true))
        for (;;) ::pause();
    static const char kCaught[] = "Signal Caught!!!=";
    char line[sizeof kCaught + 24];
    size_t length = sizeof kCaught - 1;
    for (size_t i = 0; i < length; ++i) line[i] = kCaught[i];
    length += FormatDecimal(signalNumber, line + length);
    line[length++] = '\n';
    WriteRaw(STDOUT_FILENO, line, length);
    static const char kHint[] = "Possible, unsupported file format used.\n";
    WriteRaw(STDOUT_FILENO, kHint, sizeof kHint - 1);
    // Every running child with what it started: a terminate request, a kill after the grace.
    EndRunningGroups(ExternalProcess::kStopGraceMs);
    // Only once nothing runs that could still write them.
    RemoveRunFilesOnSignal();
    RemoveSignalRemovedFolder();
    ::_exit(1);
}

void installFatalSignalHandlers() {
    // Every signal whose usual effect ends the process (the crashes, the requests to end, the
    // timers, the user and realtime signals): each would otherwise end a run without a word and
    // leave its engine and its files behind.
    const std::vector<int>& handled = outputs::EndingSignals();
    gMainThread = pthread_self();
    struct sigaction action {};
    action.sa_sigaction = &onEndingSignal;
    action.sa_flags = SA_SIGINFO;
    // One handler at a time: a second signal waits until the first has ended the process.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handled) sigaddset(&action.sa_mask, signalNumber);
    for (const int signalNumber : handled) {
        // A signal the parent set to be ignored (nohup) stays ignored.
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

EndingSignalsDeferred::EndingSignalsDeferred() {
    gDeferring.fetch_add(1);
}

EndingSignalsDeferred::~EndingSignalsDeferred() {
    if (gDeferring.fetch_sub(1) != 1) return;
    const int waiting = gDeferred.exchange(0);
    if (waiting == 0) return;
    // Handled here as in the handler: another ending signal waits, not on this very ending.
    sigset_t held;
    sigemptyset(&held);
    for (const int signalNumber : outputs::EndingSignals()) sigaddset(&held, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
    onFatalSignal(waiting);
}

void attachParentConsole() {}

}  // namespace harlo
