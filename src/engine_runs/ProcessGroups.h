#pragma once

#include <csignal>

// Every child of the workbench leads a process group (a session) of its own, so that stopping
// it also stops what it started: an engine launcher's engine, a shell's commands. The running
// groups are kept in a fixed table that a signal handler can walk. Every free function here is
// async-signal-safe: no allocation, no locks, only system calls.
//
// A group number is the leader's process id, which the kernel hands out again once the group
// is gone; a signal by number alone may then reach an unrelated program. So a group is
// signalled only while it proves to be the one started: through a pidfd of its leader, opened
// while the leader was an unreaped child of the workbench (the kernel answers for that group
// only, never for a later one of the same number), or, without pidfds, while the workbench has
// not reaped the leader.
//
// A workbench that dies without its handlers (SIGKILL, a crash in a handler) cannot stop its
// groups itself, so a small keeper process holds a copy of the table, with its own copies of
// the pidfds, and ends every group still in it once the workbench is gone (its socket reads end
// of file), with the same terminate request, grace time and kill.
namespace harlo {

// A child's process group as the workbench started it: its number and a pidfd of its leader
// (-1 where the kernel has none). Owns the pidfd.
class ProcessGroup {
public:
    ProcessGroup() = default;
    // For a child of this process that nobody has reaped yet (a QProcess just started).
    static ProcessGroup OfChild(long leader);
    ProcessGroup(ProcessGroup&& other) noexcept;
    ProcessGroup& operator=(ProcessGroup&& other) noexcept;
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;
    ~ProcessGroup();

    long number() const { return number_; }
    int pidfd() const { return pidfd_; }
    // A second owner of the same proof, for a kill due after this one is gone.
    ProcessGroup Duplicate() const;

    // As the free functions below.
    bool Signal(int signalNumber) const;
    bool HasLiveMember() const;
    void EndAndWait(int graceMs) const;

private:
    long number_ = 0;
    int pidfd_ = -1;
};

// Starts the keeper if none was started yet; it takes the table as it stands and every change
// after. `graceMs` is the time the groups get between the terminate request and the kill once
// the workbench is gone. Not async-signal-safe (it forks); false when no keeper runs.
bool StartGroupKeeper(int graceMs);

// Takes note of a running group, in the keeper's table too, and answers the note's token (0
// when the table is full or there is no group). Forgetting a token closes the table's pidfds.
long RememberRunningGroup(const ProcessGroup& group);
void ForgetRunningGroup(long token);

// Sends the signal to every process of the group, when it proves to be the one started (see
// above); false when it does not, or is gone.
bool SignalOwnProcessGroup(long group, int pidfd, int signalNumber);

// Whether a process of the group, proved as above, is still alive; zombies, which no signal
// can end and which nobody may reap here, do not count.
bool OwnProcessGroupHasLiveMember(long group, int pidfd);

// Ends one group: a terminate request, up to graceMs for it to end, then a kill to what is
// left; waits for it.
void EndOwnProcessGroupAndWait(long group, int pidfd, int graceMs);

// Ends every noted group the same way, together with what their children left in their
// sessions in a process group of its own. Blocks; for the fatal-signal path and the keeper. A
// child being started and noted on another thread is waited for, briefly, so that it is ended
// too.
void EndRunningGroups(int graceMs);

// A process held by a pidfd of its own (what a child left in its session): signals through it
// reach that process and never a later holder of its number. -1 when it is gone or the kernel
// has no pidfds.
int HoldProcess(long pid);
// Ends held processes as a group is ended: a terminate request, up to graceMs for them to end,
// a kill to what is left, and a short wait for the kernel to take the killed. Closes nothing.
void EndHeldProcesses(const int* held, int count, int graceMs);

// Held from just before a child is started until its group is noted: the signals that end the
// workbench (outputs::EndingSignals but the faults) wait on this thread meanwhile, and EndRunningGroups on
// another waits for the note. A child started meanwhile must unblock them for itself
// (UnblockEndRequestsInChild), as it inherits the mask.
class ChildStartGuard {
public:
    ChildStartGuard();
    ~ChildStartGuard();
    ChildStartGuard(const ChildStartGuard&) = delete;
    ChildStartGuard& operator=(const ChildStartGuard&) = delete;

private:
    sigset_t saved_;
};

void UnblockEndRequestsInChild();

}  // namespace harlo
