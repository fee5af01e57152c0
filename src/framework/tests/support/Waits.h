#pragma once
// The waits of the tests that start a program, signal it, or wait for what it writes. Each
// first looks whether the event has already happened and only then waits for it, so the order in
// which the program and the test come to it does not matter: a program that ended before the
// wait, a file written before the first look or between two looks. The limits are generous, for a
// loaded machine of few cores; a wait ends as soon as the event is seen, never on a sleep.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QTest>

namespace harlo::test {

// Long enough for a loaded 2-core machine; a test that waits this long has failed anyway.
constexpr int kWaitMs = 60000;
// A whole run of a program that does real work (a project of tens of MB), on such a machine.
constexpr int kRunMs = 300000;

// Polls the condition, running the event loop in between (as QTRY_VERIFY does), until it holds
// or the limit passes. The condition is looked at before the first pause.
template <typename Condition>
bool SpinUntil(Condition done, int limitMs = kWaitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= limitMs) return done();
        QTest::qWait(10);
    }
    return true;
}

// Whether the spied signal has come `times` times within the limit, counting what came before
// this call: QSignalSpy::wait waits for one more, which never comes when the signal came early.
inline bool Emitted(const QSignalSpy& spy, int times = 1, int limitMs = kWaitMs) {
    return SpinUntil([&] { return spy.count() >= times; }, limitMs);
}

// Whether a started process has ended within the limit, including before this call. QProcess's
// own waitForFinished says false for a process whose end the event loop has already taken in.
inline bool Ended(QProcess& process, int limitMs = kWaitMs) {
    if (process.state() != QProcess::NotRunning) process.waitForFinished(limitMs);
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart;
}

// Whether the process has started within the limit (it may have ended since): waitForStarted
// says false for a program that has already come and gone.
inline bool Started(QProcess& process, int limitMs = kWaitMs) {
    if (process.state() == QProcess::Starting) process.waitForStarted(limitMs);
    return process.state() == QProcess::Running ||
           (process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart);
}

// Gathers the process's standard output into `seen` until it holds `mark` or the process has
// ended (its last output is gathered too); whether `mark` came.
inline bool OutputShows(QProcess& process, QByteArray& seen, const QByteArray& mark,
                        int limitMs = kWaitMs) {
    SpinUntil(
        [&] {
            seen += process.readAllStandardOutput();
            return seen.contains(mark) || process.state() == QProcess::NotRunning;
        },
        limitMs);
    seen += process.readAllStandardOutput();
    return seen.contains(mark);
}

// A process that runs: /proc knows it and it is no zombie (nobody may reap an orphan here, and
// a zombie writes nothing).
inline bool Runs(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0 || text.size() < nameEnd + 3) return false;
    const char state = text.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

// When the process started (clock ticks after boot), 0 when none runs on that number: with
// its id it names that process, not a later one that took the number on a busy machine.
inline qint64 StartTimeOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The start time is the 22nd field; the split starts at the 3rd.
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

// Whether the process that started at `startTime` on that number still runs.
inline bool Runs(qint64 pid, qint64 startTime) {
    return Runs(pid) && StartTimeOf(pid) == startTime;
}

// The process id a program wrote into a file, or 0 while there is none.
inline qint64 PidIn(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

}  // namespace harlo::test
