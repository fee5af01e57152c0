#pragma once
// An unrelated program on a given process id: `setsid sleep 600`, which then leads a session
// and process group of that number, as a program that took an ended group's number does. The
// kernel's last-given id is set just below the number first (/proc/sys/kernel/ns_last_pid,
// writable by root), so the next fork takes it; when a fork elsewhere takes it first, the start
// is tried again once the number is free, for up to 20 s.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QThread>

#include <memory>

namespace harlo::test {

class ProgramOnNumber {
public:
    explicit ProgramOnNumber(qint64 number) {
        // The number is free only once every process of the old group is reaped, and again
        // after a fork elsewhere took it first (tests run side by side): each try waits for it.
        QElapsedTimer waited;
        waited.start();
        while (!process_ && waited.elapsed() < 20000) {
            if (QFileInfo::exists(ProcPath(number))) {
                QThread::msleep(5);
                continue;
            }
            QFile last(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
            if (!last.open(QIODevice::WriteOnly) ||
                last.write(QByteArray::number(number - 1)) <= 0) {
                error_ = QStringLiteral("cannot write ns_last_pid: %1").arg(last.errorString());
                return;
            }
            last.close();
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("setsid"),
                           {QStringLiteral("sleep"), QStringLiteral("600")});
            if (process->waitForStarted() && process->processId() == number &&
                LeadsItsGroup(number))
                process_ = std::move(process);
            else
                End(*process);
        }
        if (!process_) error_ = QStringLiteral("no start took process id %1").arg(number);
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
    // Once setsid has run, the program is "sleep" in a group of its own number.
    static bool LeadsItsGroup(qint64 pid) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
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
        process.waitForFinished(5000);
    }

    std::unique_ptr<QProcess> process_;
    QString error_;
};

}  // namespace harlo::test
