#include "app/BatchProcesses.h"

#include "engine_runs/ExternalProcess.h"

#include <QPointer>

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace harlo {

namespace {

std::vector<QPointer<ExternalProcess>>& BatchProcessList() {
    static std::vector<QPointer<ExternalProcess>> list;
    return list;
}

// The running children's process ids in a plain array, so the signal handler can kill them with
// nothing but ::kill: it may not touch Qt objects or take locks. 0 marks a free slot.
constexpr int kMaxBatchChildren = 256;
volatile std::sig_atomic_t batchChildPids[kMaxBatchChildren];

void RememberChildPid(qint64 pid) {
    for (volatile std::sig_atomic_t& slot : batchChildPids) {
        if (slot == 0) {
            slot = static_cast<std::sig_atomic_t>(pid);
            return;
        }
    }
}

void ForgetChildPid(qint64 pid) {
    for (volatile std::sig_atomic_t& slot : batchChildPids)
        if (slot == static_cast<std::sig_atomic_t>(pid)) slot = 0;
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
    if (!process) return;
    // The id is forgotten once the child has ended, so a reused id is never killed.
    auto running = std::make_shared<qint64>(0);
    QObject::connect(process, &ExternalProcess::childStarted, [running](qint64 pid) {
        RememberChildPid(pid);
        *running = pid;
    });
    const auto forget = [running] {
        if (*running != 0) ForgetChildPid(*running);
        *running = 0;
    };
    QObject::connect(process, &ExternalProcess::finished, forget);
    QObject::connect(process, &QObject::destroyed, forget);
}

void stopBatchProcesses() {
    for (const QPointer<ExternalProcess>& process : BatchProcessList()) {
        if (!process.isNull()) process->Stop();
    }
}

void onFatalSignal(int signalNumber) {
    // Only async-signal-safe calls from here on: write, kill, _exit.
    static const char kCaught[] = "Signal Caught!!!=";
    char line[sizeof kCaught + 24];
    size_t length = sizeof kCaught - 1;
    for (size_t i = 0; i < length; ++i) line[i] = kCaught[i];
    length += FormatDecimal(signalNumber, line + length);
    line[length++] = '\n';
    WriteRaw(STDOUT_FILENO, line, length);
    static const char kHint[] = "Possible, unsupported file format used.\n";
    WriteRaw(STDOUT_FILENO, kHint, sizeof kHint - 1);
    for (const volatile std::sig_atomic_t& pid : batchChildPids)
        if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
    ::_exit(1);
}

void installFatalSignalHandlers() {
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGINT})
        std::signal(signalNumber, &onFatalSignal);
}

void attachParentConsole() {}

}  // namespace harlo
