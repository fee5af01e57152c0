#pragma once

#include <QString>
#include <QVector>

// What a child left behind in its session after it ended: every child of the workbench leads a
// session of its own, and whatever it starts stays in that session unless it leaves on purpose
// (setsid). A process that made a process group of its own (setpgrp) is no longer in the
// child's group, but still in its session. Once the workbench is the child subreaper of its
// descendants, what the child orphaned is reparented to the workbench instead of to init, so a
// process of the session whose line of parents leads to the workbench is provably its own.
namespace harlo {

// Makes this process the child subreaper of its descendants (Linux 3.4 and later); false where
// the kernel refuses. Meant for the headless runs, which end soon after their engine: an orphan
// that ends by itself stays a zombie of this process until it ends.
bool BecomeChildSubreaper();

// What /proc/<pid>/stat says of a process.
struct ProcessStat {
    long ppid = 0;
    long group = 0;
    long session = 0;
    bool zombie = true;
    QString name;
};

// False when there is no such process (or its entry cannot be read).
bool ReadProcessStat(long pid, ProcessStat& out);

struct LeftProcess {
    long pid = 0;
    QString name;
    long session = 0;  // checked again before the kill: a number reused meanwhile is spared
};

// The live processes of `session` that descend from this process, the session's leader
// excluded. Those of it already ended and reparented to this process are reaped on the way.
QVector<LeftProcess> ProcessesLeftInSession(long session);

// Ends them: a terminate request, up to graceMs for them to end, then a kill; reaps those that
// are this process's own children. Answers them as "pid (name)" joined by ", ".
QString EndProcessesLeftInSession(const QVector<LeftProcess>& left, int graceMs);

}  // namespace harlo
