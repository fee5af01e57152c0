#include "engine_runs/ProcessGroups.h"

#include "outputs/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <initializer_list>

namespace harlo {

namespace {

// pidfd_send_signal(2) flag of Linux 6.9: the signal goes to the pidfd's process group.
constexpr unsigned kPidfdSignalProcessGroup = 1u << 2;
// waitid(2) id type of Linux 5.4: the id is a pidfd.
constexpr int kWaitForPidfd = 3;

// One noted group: the token of its note, its number and the table's own pidfd of its leader.
// A slot is taken by its token first and freed by it last, so a handler that reads a slot in
// between sees no group or an older proof, never a number without its proof.
struct GroupSlot {
    std::atomic<long> token{0};
    std::atomic<long> group{0};
    std::atomic<int> pidfd{-1};
};

constexpr int kMaxGroups = 256;
GroupSlot runningGroups[kMaxGroups];
std::atomic<long> lastToken{0};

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

// What /proc/<pid>/stat says of a process.
struct StatFields {
    char state = 'X';
    long ppid = 0;
    long pgrp = 0;
    long session = 0;
};

// "/proc/<pid>/stat" holds "pid (name) state ppid pgrp session ..."; the name may hold blanks
// and brackets, so the fields are read after the last ')'.
bool ReadStatFields(const char* pidText, StatFields* out) {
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
    out->state = nameEnd[2];
    const char* field = nameEnd + 3;
    long* const numbers[] = {&out->ppid, &out->pgrp, &out->session};
    for (long* number : numbers) {
        if (*field == ' ') ++field;
        *number = 0;
        for (; *field >= '0' && *field <= '9'; ++field) *number = *number * 10 + (*field - '0');
    }
    return true;
}

bool IsLive(const StatFields& fields) {
    return fields.state != 'Z' && fields.state != 'X' && fields.state != 'x';
}

bool LiveMemberOf(const char* pidText, long group) {
    StatFields fields;
    return ReadStatFields(pidText, &fields) && fields.pgrp == group && IsLive(fields);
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

int SendPidfdSignal(int pidfd, int signalNumber, unsigned flags) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signalNumber, nullptr, flags));
}

// Takes the pidfd over; false (the pidfd closed) when the table is full.
bool NoteGroup(long token, long group, int pidfd) {
    for (GroupSlot& slot : runningGroups) {
        long expected = 0;
        if (!slot.token.compare_exchange_strong(expected, token)) continue;
        slot.pidfd.store(pidfd);
        slot.group.store(group);
        return true;
    }
    if (pidfd >= 0) ::close(pidfd);
    return false;
}

void UnnoteGroup(long token) {
    for (GroupSlot& slot : runningGroups) {
        if (slot.token.load() != token) continue;
        slot.group.store(0);
        const int pidfd = slot.pidfd.exchange(-1);
        if (pidfd >= 0) ::close(pidfd);
        slot.token.store(0);
    }
}

// Frees the slots of groups that are gone: a note whose forget message was lost.
void UnnoteEndedGroups() {
    for (GroupSlot& slot : runningGroups) {
        const long token = slot.token.load();
        const long group = slot.group.load();
        if (token != 0 && group > 0 && !SignalOwnProcessGroup(group, slot.pidfd.load(), 0))
            UnnoteGroup(token);
    }
}

// The workbench's end of the keeper's socket; -1 while no keeper runs.
std::atomic<int> keeperSocket{-1};
std::atomic<bool> keeperStarted{false};

// One message per change: {token, group} with the group's pidfd to note it, {token, 0} to
// forget it. A keeper that no longer reads loses the message rather than holding the
// workbench up; a lost note leaves the group to the workbench, a lost forget is harmless since
// the keeper's pidfd proves the group gone.
struct KeeperMessage {
    long token;
    long group;
};

void SendToKeeper(const KeeperMessage& message, int pidfd) {
    const int socket = keeperSocket.load();
    if (socket < 0) return;
    iovec data{const_cast<KeeperMessage*>(&message), sizeof message};
    msghdr header{};
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (pidfd >= 0) {
        std::memset(control, 0, sizeof control);
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &pidfd, sizeof pidfd);
    }
    ::sendmsg(socket, &header, MSG_NOSIGNAL | MSG_DONTWAIT);
}

// The keeper can prove a group only through a pidfd of its own: a group without one is not
// sent.
void TellKeeperNote(long token, long group, int pidfd) {
    if (pidfd >= 0) SendToKeeper({token, group}, pidfd);
}

void TellKeeperForget(long token) {
    SendToKeeper({token, 0}, -1);
}

// One message and the pidfd it carries (-1 for none); false at end of file.
bool ReceiveFromWorkbench(int socket, KeeperMessage* message, int* pidfd) {
    for (;;) {
        *pidfd = -1;
        iovec data{message, sizeof *message};
        msghdr header{};
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t length = ::recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) return false;
        for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
            if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS &&
                part->cmsg_len == CMSG_LEN(sizeof(int)))
                std::memcpy(pidfd, CMSG_DATA(part), sizeof *pidfd);
        }
        if (length == static_cast<ssize_t>(sizeof *message)) return true;
        if (*pidfd >= 0) ::close(*pidfd);
    }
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
    // The copy of the table that came with the fork goes with the files: the workbench sends
    // every note again, each with a pidfd of the keeper's own.
    for (GroupSlot& slot : runningGroups) {
        slot.group.store(0);
        slot.pidfd.store(-1);
        slot.token.store(0);
    }
    CloseEveryFileBut(socket);
    // Off the workbench's folder, so as not to hold it; where that fails, it works from there.
    [[maybe_unused]] const int moved = ::chdir("/");
    KeeperMessage message{};
    int pidfd = -1;
    while (ReceiveFromWorkbench(socket, &message, &pidfd)) {
        if (message.group > 0 && pidfd >= 0) {
            bool free = false;
            for (const GroupSlot& slot : runningGroups) free = free || slot.token.load() == 0;
            if (!free) UnnoteEndedGroups();
            NoteGroup(message.token, message.group, pidfd);
        } else {
            if (pidfd >= 0) ::close(pidfd);
            if (message.group == 0) UnnoteGroup(message.token);
        }
    }
    EndRunningGroups(graceMs);
    ::_exit(0);
}

// Walks the processes that /proc lists, calling visit(pid, pid as text) until it answers true.
// -1 when /proc cannot be read; otherwise 1 when a visit ended the walk, 0 when none did.
template <typename Visit>
int VisitProcesses(Visit&& visit) {
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return -1;
    bool stopped = false;
    alignas(8) char buffer[4096];
    while (!stopped) {
        const long length = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (length <= 0) break;
        for (long at = 0; at < length && !stopped;) {
            const auto* record = reinterpret_cast<const DirectoryRecord*>(buffer + at);
            at += record->d_reclen;
            long pid = 0;
            if (ParseDecimal(record->d_name, &pid)) stopped = visit(pid, record->d_name);
        }
    }
    ::close(proc);
    return stopped ? 1 : 0;
}

// Whether a process other than a zombie is in the group, as /proc lists them.
bool GroupHasLiveMemberInProc(long group) {
    if (::kill(static_cast<pid_t>(-group), 0) != 0 && errno == ESRCH) return false;
    // Without /proc the group's existence is all there is to know.
    return VisitProcesses(
               [group](long, const char* pidText) { return LiveMemberOf(pidText, group); }) != 0;
}

// What a child left in its session outside its group (a process group of its own, setpgrp)
// is missed by the group's signals. Each such process is held by a pidfd of its own, taken
// while the group proves its number: while the group lives its number is no other process's,
// so no other session can have it either. Answers how many are held.
constexpr int kMostStrays = 256;
int HoldSessionStrays(int* held, int most) {
    int count = 0;
    const long self = ::getpid();
    for (const GroupSlot& slot : runningGroups) {
        const long group = slot.group.load();
        const int pidfd = slot.pidfd.load();
        if (count >= most || group <= 0 || !SignalOwnProcessGroup(group, pidfd, 0)) continue;
        const int first = count;
        VisitProcesses([&](long pid, const char* pidText) {
            StatFields fields;
            if (pid == self || !ReadStatFields(pidText, &fields) || fields.session != group ||
                fields.pgrp == group || !IsLive(fields))
                return false;
            const int fd = HoldProcess(pid);
            if (fd >= 0) held[count++] = fd;
            return count >= most;
        });
        // A group that ended meanwhile proves nothing of what was found.
        if (!SignalOwnProcessGroup(group, pidfd, 0))
            while (count > first) ::close(held[--count]);
    }
    return count;
}

bool AnyHeldLive(const int* held, int count) {
    for (int i = 0; i < count; ++i) {
        pollfd ended{held[i], POLLIN, 0};
        if (::poll(&ended, 1, 0) == 0) return true;
    }
    return false;
}

void SignalHeld(const int* held, int count, int signalNumber) {
    for (int i = 0; i < count; ++i) {
        pollfd ended{held[i], POLLIN, 0};
        if (::poll(&ended, 1, 0) == 0) SendPidfdSignal(held[i], signalNumber, 0);
    }
}

bool AnyNotedGroupLive() {
    for (const GroupSlot& slot : runningGroups)
        if (OwnProcessGroupHasLiveMember(slot.group.load(), slot.pidfd.load())) return true;
    return false;
}

void WaitWhileAnyNotedGroupLives(long long deadline) {
    while (AnyNotedGroupLive() && NowMs() < deadline) PauseMs(10);
}

}  // namespace

ProcessGroup ProcessGroup::OfChild(long leader) {
    ProcessGroup child;
    if (leader <= 0) return child;
    child.number_ = leader;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(leader), 0u));
    // Without pidfds the proof is the unreaped child, which SignalOwnProcessGroup checks.
    if (pidfd < 0) return child;
    // The pidfd must be of this very child: one of another process would prove nothing.
    siginfo_t info{};
    const int options = WEXITED | WNOHANG | WNOWAIT;
    if (::syscall(SYS_waitid, kWaitForPidfd, pidfd, &info, options, nullptr) != 0 &&
        errno == ECHILD) {
        ::close(pidfd);
        return child;
    }
    child.pidfd_ = pidfd;
    return child;
}

ProcessGroup::ProcessGroup(ProcessGroup&& other) noexcept
    : number_(other.number_), pidfd_(other.pidfd_) {
    other.number_ = 0;
    other.pidfd_ = -1;
}

ProcessGroup& ProcessGroup::operator=(ProcessGroup&& other) noexcept {
    if (this != &other) {
        if (pidfd_ >= 0) ::close(pidfd_);
        number_ = other.number_;
        pidfd_ = other.pidfd_;
        other.number_ = 0;
        other.pidfd_ = -1;
    }
    return *this;
}

ProcessGroup::~ProcessGroup() {
    if (pidfd_ >= 0) ::close(pidfd_);
}

ProcessGroup ProcessGroup::Duplicate() const {
    ProcessGroup copy;
    copy.number_ = number_;
    copy.pidfd_ = pidfd_ >= 0 ? ::fcntl(pidfd_, F_DUPFD_CLOEXEC, 0) : -1;
    return copy;
}

bool ProcessGroup::Signal(int signalNumber) const {
    return SignalOwnProcessGroup(number_, pidfd_, signalNumber);
}

bool ProcessGroup::HasLiveMember() const {
    return OwnProcessGroupHasLiveMember(number_, pidfd_);
}

void ProcessGroup::EndAndWait(int graceMs) const {
    EndOwnProcessGroupAndWait(number_, pidfd_, graceMs);
}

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
    for (const GroupSlot& slot : runningGroups) {
        const long token = slot.token.load();
        const long group = slot.group.load();
        if (token != 0 && group > 0) TellKeeperNote(token, group, slot.pidfd.load());
    }
    return true;
}

long RememberRunningGroup(const ProcessGroup& group) {
    if (group.number() <= 0) return 0;
    const long token = ++lastToken;
    const int pidfd = group.pidfd() >= 0 ? ::fcntl(group.pidfd(), F_DUPFD_CLOEXEC, 0) : -1;
    if (!NoteGroup(token, group.number(), pidfd)) return 0;
    TellKeeperNote(token, group.number(), pidfd);
    return token;
}

void ForgetRunningGroup(long token) {
    if (token <= 0) return;
    UnnoteGroup(token);
    TellKeeperForget(token);
}

bool SignalOwnProcessGroup(long group, int pidfd, int signalNumber) {
    if (group <= 0) return false;
    if (pidfd >= 0) {
        // The kernel signals the group the pidfd's process led, as long as any of it lives,
        // whatever now holds the number.
        if (SendPidfdSignal(pidfd, signalNumber, kPidfdSignalProcessGroup) == 0) return true;
        if (errno != EINVAL) return false;
        // A kernel before 6.9 answers for the leader only: while it is unreaped (alive or a
        // zombie) the number is still its group's.
        if (SendPidfdSignal(pidfd, 0, 0) != 0) return false;
        return ::kill(static_cast<pid_t>(-group), signalNumber) == 0;
    }
    // Without a pidfd only the parent can tell: a child it has not reaped holds the number.
    siginfo_t info{};
    const int options = WEXITED | WNOHANG | WNOWAIT;
    if (::syscall(SYS_waitid, P_PID, static_cast<pid_t>(group), &info, options, nullptr) != 0)
        return false;
    return ::kill(static_cast<pid_t>(-group), signalNumber) == 0;
}

bool OwnProcessGroupHasLiveMember(long group, int pidfd) {
    // Once proved, the number is the group's while any of it lives, so /proc tells its members.
    return SignalOwnProcessGroup(group, pidfd, 0) && GroupHasLiveMemberInProc(group);
}

namespace {

std::atomic<int> startsUnderWay{0};

// Every signal that ends the workbench, but a fault of its own code, which cannot wait.
sigset_t EndRequests() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signalNumber : outputs::EndingSignals()) sigaddset(&set, signalNumber);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&set, fault);
    return set;
}

}  // namespace

ChildStartGuard::ChildStartGuard() {
    const sigset_t requests = EndRequests();
    ::pthread_sigmask(SIG_BLOCK, &requests, &saved_);
    startsUnderWay.fetch_add(1);
}

ChildStartGuard::~ChildStartGuard() {
    startsUnderWay.fetch_sub(1);
    // A request that came meanwhile is delivered here, with the group noted.
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void UnblockEndRequestsInChild() {
    const sigset_t requests = EndRequests();
    ::sigprocmask(SIG_UNBLOCK, &requests, nullptr);
}

void EndRunningGroups(int graceMs) {
    const long long noteDeadline = NowMs() + 2000;
    while (startsUnderWay.load() > 0 && NowMs() < noteDeadline) PauseMs(5);
    int strays[kMostStrays];
    const int strayCount = HoldSessionStrays(strays, kMostStrays);
    for (const GroupSlot& slot : runningGroups)
        SignalOwnProcessGroup(slot.group.load(), slot.pidfd.load(), SIGTERM);
    SignalHeld(strays, strayCount, SIGTERM);
    const long long deadline = NowMs() + graceMs;
    WaitWhileAnyNotedGroupLives(deadline);
    while (AnyHeldLive(strays, strayCount) && NowMs() < deadline) PauseMs(10);
    for (const GroupSlot& slot : runningGroups) {
        const long group = slot.group.load();
        const int pidfd = slot.pidfd.load();
        if (OwnProcessGroupHasLiveMember(group, pidfd))
            SignalOwnProcessGroup(group, pidfd, SIGKILL);
    }
    SignalHeld(strays, strayCount, SIGKILL);
    // As below: the killed are gone but for the kernel's tear-down, which a loaded machine
    // may not have done before this process ends.
    const long long killDeadline = NowMs() + 1000;
    WaitWhileAnyNotedGroupLives(killDeadline);
    while (AnyHeldLive(strays, strayCount) && NowMs() < killDeadline) PauseMs(10);
    for (int i = 0; i < strayCount; ++i) ::close(strays[i]);
}

int HoldProcess(long pid) {
    return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u)) : -1;
}

void EndHeldProcesses(const int* held, int count, int graceMs) {
    if (count <= 0) return;
    SignalHeld(held, count, SIGTERM);
    const long long deadline = NowMs() + graceMs;
    while (AnyHeldLive(held, count) && NowMs() < deadline) PauseMs(10);
    SignalHeld(held, count, SIGKILL);
    const long long killDeadline = NowMs() + 1000;
    while (AnyHeldLive(held, count) && NowMs() < killDeadline) PauseMs(10);
}

void EndOwnProcessGroupAndWait(long group, int pidfd, int graceMs) {
    if (group <= 0) return;
    SignalOwnProcessGroup(group, pidfd, SIGTERM);
    const long long deadline = NowMs() + graceMs;
    while (OwnProcessGroupHasLiveMember(group, pidfd) && NowMs() < deadline) PauseMs(10);
    if (!OwnProcessGroupHasLiveMember(group, pidfd)) return;
    SignalOwnProcessGroup(group, pidfd, SIGKILL);
    // A killed process is gone at once but for the kernel's tear-down; a short bounded wait.
    const long long killDeadline = NowMs() + 1000;
    while (OwnProcessGroupHasLiveMember(group, pidfd) && NowMs() < killDeadline) PauseMs(10);
}

}  // namespace harlo
