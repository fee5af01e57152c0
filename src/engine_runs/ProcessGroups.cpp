#include "engine_runs/ProcessGroups.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <initializer_list>

namespace harlo {

namespace {

constexpr int kMaxGroups = 256;
std::atomic<long> runningGroups[kMaxGroups];

// getdents64(2) fills records laid out as dirent64; glibc offers no signal-safe directory
// reading.
using DirectoryRecord = struct dirent64;

// Reads a decimal number; false when the text is empty or holds anything else.
bool ParseDecimal(const char* text, long* value) {
    if (*text == '\0') return false;
    long result = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') return false;
        result = result * 10 + (*text - '0');
    }
    *value = result;
    return true;
}

// "/proc/<pid>/stat" holds "pid (name) state ppid pgrp ..."; the name may hold blanks and
// brackets, so the fields are read after the last ')'.
bool LiveMemberOf(const char* pidText, long group) {
    char path[64] = "/proc/";
    std::size_t at = 6;
    for (const char* c = pidText; *c != '\0' && at < sizeof path - 6; ++c) path[at++] = *c;
    for (const char* c = "/stat"; *c != '\0'; ++c) path[at++] = *c;
    path[at] = '\0';
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[512];
    const ssize_t length = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (length <= 0) return false;
    stat[length] = '\0';
    const char* nameEnd = nullptr;
    for (const char* c = stat; *c != '\0'; ++c)
        if (*c == ')') nameEnd = c;
    if (!nameEnd || nameEnd[1] != ' ') return false;
    const char state = nameEnd[2];
    // Skip state and ppid; pgrp is the third field after the name.
    const char* field = nameEnd + 2;
    for (int skip = 0; skip < 2; ++skip) {
        while (*field != '\0' && *field != ' ') ++field;
        if (*field == ' ') ++field;
    }
    long pgrp = 0;
    for (; *field >= '0' && *field <= '9'; ++field) pgrp = pgrp * 10 + (*field - '0');
    return pgrp == group && state != 'Z' && state != 'X' && state != 'x';
}

long long NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void PauseMs(long ms) {
    timespec pause{0, ms * 1000000L};
    ::nanosleep(&pause, nullptr);
}

}  // namespace

namespace {

void NoteGroup(long group) {
    for (std::atomic<long>& slot : runningGroups) {
        long expected = 0;
        if (slot.compare_exchange_strong(expected, group)) return;
    }
}

void UnnoteGroup(long group) {
    for (std::atomic<long>& slot : runningGroups) {
        long expected = group;
        slot.compare_exchange_strong(expected, 0);
    }
}

// The workbench's end of the keeper's socket; -1 while no keeper runs.
std::atomic<int> keeperSocket{-1};
std::atomic<bool> keeperStarted{false};

// One message per change: the group to note, or its negation to forget it. A keeper that no
// longer reads loses the message rather than holding the workbench up.
void TellKeeper(long change) {
    const int socket = keeperSocket.load();
    if (socket >= 0) ::send(socket, &change, sizeof change, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void CloseEveryFileBut(int kept) {
    // Held open here, a pipe of the workbench's streams or of a child would never see its end.
    const unsigned keptFd = static_cast<unsigned>(kept);
    const bool closed = (keptFd == 0 || ::syscall(SYS_close_range, 0u, keptFd - 1u, 0u) == 0) &&
                        ::syscall(SYS_close_range, keptFd + 1u, ~0u, 0u) == 0;
    if (closed) return;
    rlimit limit{};
    const long count = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                           ? static_cast<long>(limit.rlim_cur)
                           : 65536;
    for (long fd = 0; fd < count; ++fd)
        if (fd != kept) ::close(static_cast<int>(fd));
}

// The keeper: out of the workbench's session and terminal, deaf to the requests to end, it
// follows the table until the workbench's end of the socket closes, then ends what is left.
[[noreturn]] void RunKeeper(int socket, int graceMs) {
    ::setsid();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        ::sigaction(signalNumber, &ignore, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGILL, SIGFPE, SIGCHLD})
        ::sigaction(signalNumber, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    CloseEveryFileBut(socket);
    // Off the workbench's folder, so as not to hold it; where that fails, it works from there.
    [[maybe_unused]] const int moved = ::chdir("/");
    for (;;) {
        long change = 0;
        const ssize_t length = ::recv(socket, &change, sizeof change, 0);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;
        if (length != static_cast<ssize_t>(sizeof change)) continue;
        if (change > 0) NoteGroup(change);
        if (change < 0) UnnoteGroup(-change);
    }
    EndRunningGroups(graceMs);
    ::_exit(0);
}

}  // namespace

bool StartGroupKeeper(int graceMs) {
    bool expected = false;
    if (!keeperStarted.compare_exchange_strong(expected, true)) return keeperSocket.load() >= 0;
    int ends[2];
    // Datagram-like: each change arrives whole, and the end of the workbench reads as end of
    // file. Both ends close at exec, so no child holds the workbench's end open.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t keeper = ::fork();
    if (keeper < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (keeper == 0) RunKeeper(ends[1], graceMs);
    ::close(ends[1]);
    keeperSocket.store(ends[0]);
    return true;
}

void RememberRunningGroup(long group) {
    if (group <= 0) return;
    NoteGroup(group);
    TellKeeper(group);
}

void ForgetRunningGroup(long group) {
    if (group <= 0) return;
    UnnoteGroup(group);
    TellKeeper(-group);
}

bool ProcessGroupHasLiveMember(long group) {
    if (group <= 0) return false;
    if (::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH) return false;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without /proc the group's existence is all there is to know.
    if (proc < 0) return true;
    bool live = false;
    alignas(8) char buffer[4096];
    for (;;) {
        const long length = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (length <= 0) break;
        for (long at = 0; at < length && !live;) {
            const auto* record = reinterpret_cast<const DirectoryRecord*>(buffer + at);
            long pid = 0;
            if (ParseDecimal(record->d_name, &pid)) live = LiveMemberOf(record->d_name, group);
            at += record->d_reclen;
        }
        if (live) break;
    }
    ::close(proc);
    return live;
}

void SignalProcessGroup(long group, int signalNumber) {
    if (group > 0) ::kill(static_cast<pid_t>(-group), signalNumber);
}

namespace {

bool AnyNotedGroupLive() {
    for (const std::atomic<long>& slot : runningGroups)
        if (ProcessGroupHasLiveMember(slot.load())) return true;
    return false;
}

void WaitWhileAnyNotedGroupLives(long long deadline) {
    while (AnyNotedGroupLive() && NowMs() < deadline) PauseMs(10);
}

}  // namespace

void EndRunningGroups(int graceMs) {
    for (const std::atomic<long>& slot : runningGroups) SignalProcessGroup(slot.load(), SIGTERM);
    WaitWhileAnyNotedGroupLives(NowMs() + graceMs);
    for (const std::atomic<long>& slot : runningGroups) {
        const long group = slot.load();
        if (ProcessGroupHasLiveMember(group)) SignalProcessGroup(group, SIGKILL);
    }
    // As below: the killed are gone but for the kernel's tear-down, which a loaded machine
    // may not have done before this process ends.
    WaitWhileAnyNotedGroupLives(NowMs() + 1000);
}

void EndProcessGroupAndWait(long group, int graceMs) {
    if (group <= 0) return;
    SignalProcessGroup(group, SIGTERM);
    const long long deadline = NowMs() + graceMs;
    while (ProcessGroupHasLiveMember(group) && NowMs() < deadline) PauseMs(10);
    if (!ProcessGroupHasLiveMember(group)) return;
    SignalProcessGroup(group, SIGKILL);
    // A killed process is gone at once but for the kernel's tear-down; a short bounded wait.
    const long long killDeadline = NowMs() + 1000;
    while (ProcessGroupHasLiveMember(group) && NowMs() < killDeadline) PauseMs(10);
}

}  // namespace harlo
