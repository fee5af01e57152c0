#pragma once

// Every child of the workbench leads a process group (a session) of its own, so that stopping
// it also stops what it started: an engine launcher's engine, a shell's commands. The running
// groups are kept in a fixed table that a signal handler can walk. Every function here is
// async-signal-safe: no allocation, no locks, only system calls.
namespace harlo {

// Takes note of a running group (its leader's process id) / forgets it. Table full: the group
// is not noted.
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
