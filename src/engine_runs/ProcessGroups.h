#pragma once

// Every child of the workbench leads a process group (a session) of its own, so that stopping
// it also stops what it started: an engine launcher's engine, a shell's commands. The running
// groups are kept in a fixed table that a signal handler can walk. Every function here is
// async-signal-safe: no allocation, no locks, only system calls.
//
// A workbench that dies without its handlers (SIGKILL, a crash in a handler) cannot stop its
// groups itself, so a small keeper process holds a copy of the table and ends every group still
// in it once the workbench is gone (its socket reads end of file), with the same terminate
// request, grace time and kill.
namespace harlo {

// Starts the keeper if none was started yet; it takes the table as it stands and every change
// after. `graceMs` is the time the groups get between the terminate request and the kill once
// the workbench is gone. Not async-signal-safe (it forks); false when no keeper runs.
bool StartGroupKeeper(int graceMs);

// Takes note of a running group (its leader's process id) / forgets it, in the keeper's table
// too. Table full: the group is not noted.
void RememberRunningGroup(long group);
void ForgetRunningGroup(long group);

// Whether a process of the group is still alive; zombies, which no signal can end and which
// nobody may reap here, do not count.
bool ProcessGroupHasLiveMember(long group);

// Sends the signal to every process of the group; nothing for a group of 0 or less.
void SignalProcessGroup(long group, int signalNumber);

// Ends every noted group: a terminate request to all, up to graceMs for them to end, then a
// kill to those with live members left. Blocks; for the fatal-signal path.
void EndRunningGroups(int graceMs);

// Ends one group the same way and waits for it.
void EndProcessGroupAndWait(long group, int graceMs);

}  // namespace harlo
