#include "engine_runs/SessionRemains.h"

#include "engine_runs/ProcessGroups.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <vector>

namespace harlo {

// /proc/<pid>/stat: "pid (comm) state ppid pgrp session ..."; the name may hold blanks and
// parentheses, so the fields are read after its last ')'.
bool ReadProcessStat(long pid, ProcessStat& out) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < open) return false;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 4) return false;
    out.zombie = fields.at(0) == "Z" || fields.at(0) == "X";
    out.ppid = fields.at(1).toLong();
    out.group = fields.at(2).toLong();
    out.session = fields.at(3).toLong();
    out.name = QString::fromUtf8(text.mid(open + 1, close - open - 1));
    return true;
}

bool BecomeChildSubreaper() {
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

QVector<LeftProcess> ProcessesLeftInSession(long session) {
    // The leader is reaped already, so only reparenting leads a member's line of parents here:
    // without it no /proc scan is needed on every child's end.
    int subreaper = 0;
    if (::prctl(PR_GET_CHILD_SUBREAPER, &subreaper, 0, 0, 0) == 0 && subreaper == 0) return {};
    QHash<long, ProcessStat> all;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const long pid = entry.toLong(&number);
        ProcessStat stat;
        if (number && ReadProcessStat(pid, stat)) all.insert(pid, stat);
    }
    const long self = ::getpid();
    QVector<LeftProcess> left;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it->session != session || it.key() == session || it.key() == self) continue;
        if (it->zombie) {
            // An orphan of the session that ended by itself; its number is held until reaped.
            if (it->ppid == self) ::waitpid(static_cast<pid_t>(it.key()), nullptr, WNOHANG);
            continue;
        }
        // Up the line of parents to this process; the table is a snapshot, so the walk is
        // bounded.
        long parent = it->ppid;
        for (int step = 0; step < 4096 && parent > 1 && parent != self; ++step)
            parent = all.contains(parent) ? all.value(parent).ppid : 0;
        if (parent == self) left.push_back({it.key(), it->name, session});
    }
    return left;
}

QString EndProcessesLeftInSession(const QVector<LeftProcess>& left, int graceMs) {
    // Held by pidfds and ended as the signal path ends what a run left: one way for both.
    QStringList ended;
    std::vector<int> held;
    std::vector<long> pids;
    for (const LeftProcess& process : left) {
        const int fd = HoldProcess(process.pid);
        if (fd < 0) continue;
        // Checked again once held: the pidfd stays with the process found, whoever takes the
        // number later, and the session's number is no other's while it has members.
        ProcessStat stat;
        if (!ReadProcessStat(process.pid, stat) || stat.zombie || stat.session != process.session) {
            ::close(fd);
            continue;
        }
        held.push_back(fd);
        pids.push_back(process.pid);
        ended << QStringLiteral("%1 (%2)").arg(process.pid).arg(process.name);
    }
    EndHeldProcesses(held.data(), static_cast<int>(held.size()), graceMs);
    // Those reparented to this process are reaped here; nobody else would, and their numbers
    // stay theirs until then.
    for (size_t i = 0; i < held.size(); ++i) {
        const long pid = pids[i];
        ProcessStat stat;
        if (ReadProcessStat(pid, stat) && stat.ppid == ::getpid())
            ::waitpid(static_cast<pid_t>(pid), nullptr, 0);
        ::close(held[i]);
    }
    return ended.join(QStringLiteral(", "));
}

}  // namespace harlo
