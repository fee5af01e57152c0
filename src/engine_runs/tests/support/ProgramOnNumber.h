#pragma once
// An unrelated program on a given process id: `setsid sleep 600`, which then leads a session
// and process group of that number, as a program that took an ended group's number does. The
// last-given id is set just below the number first (/proc/sys/kernel/ns_last_pid), so the next
// fork takes it. Only in a process-id namespace the test made for itself (OwnPidNamespace.h):
// the counter there is the namespace's, and nothing else forks there meanwhile.
#include "OwnPidNamespace.h"

#include "framework/tests/support/Waits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace harlo::test {

class ProgramOnNumber {
public:
    explicit ProgramOnNumber(qint64 number) {
        if (!InTestsOwnPidNamespace()) {
            error_ = QStringLiteral(
                "refused outside a process-id namespace of the test's own: "
                "the counter here is every program's");
            return;
        }
        // The number is free once every process of the old group is reaped.
        QElapsedTimer waited;
        waited.start();
        while (Taken(number) && waited.elapsed() < kWaitMs) QThread::msleep(5);
        const QByteArray last = QByteArray::number(number - 1);
        const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        bool written = fd >= 0 && ::write(fd, last.constData(), last.size()) == last.size();
        int error = errno;
        // A write that is refused may show only here.
        if (fd >= 0 && ::close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (!written) {
            error_ = QStringLiteral("cannot write ns_last_pid: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("setsid"), {QStringLiteral("sleep"), QStringLiteral("600")});
        if (Started(*process) && process->processId() == number && LeadsItsGroup(number)) {
            process_ = std::move(process);
            return;
        }
        error_ = QStringLiteral("the start after ns_last_pid %1 took process id %2, not %3")
                     .arg(number - 1)
                     .arg(process->processId())
                     .arg(number);
        End(*process);
    }
    ~ProgramOnNumber() {
        if (process_) End(*process_);
    }
    ProgramOnNumber(const ProgramOnNumber&) = delete;
    ProgramOnNumber& operator=(const ProgramOnNumber&) = delete;

    bool isValid() const { return process_ != nullptr; }
    const QString& error() const { return error_; }
    // It runs: no signal has ended it (a zombie counts as ended).
    bool Runs() const {
        if (!process_) return false;
        QFile stat(ProcPath(process_->processId()) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = stat.readAll();
        const int nameEnd = text.lastIndexOf(')');
        return nameEnd > 0 && text.size() > nameEnd + 2 && text.at(nameEnd + 2) != 'Z' &&
               text.at(nameEnd + 2) != 'X';
    }

private:
    static QString ProcPath(qint64 pid) { return QStringLiteral("/proc/%1").arg(pid); }
    // A process, or a group or session member, still holds the number.
    static bool Taken(qint64 number) {
        return QFileInfo::exists(ProcPath(number)) || ::kill(static_cast<pid_t>(-number), 0) == 0 ||
               errno != ESRCH;
    }
    // Once setsid has run, the program is "sleep" in a group of its own number.
    static bool LeadsItsGroup(qint64 pid) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kWaitMs) {
            QFile stat(ProcPath(pid) + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly)) return false;
            const QByteArray text = stat.readAll();
            const int nameEnd = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
            if (text.contains("(sleep)") && fields.size() > 2 && fields.at(2).toLongLong() == pid)
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    static void End(QProcess& process) {
        process.kill();
        Ended(process);
    }

    std::unique_ptr<QProcess> process_;
    QString error_;
};

}  // namespace harlo::test
